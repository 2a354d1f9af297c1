// Template and control ids of the certificate windows (cert_dialogs.rc).
#pragma once

// Template ids are numbered from 3200, apart from the control ids, which start at 2001 and take a
// new hundred for each window.
#define IDD_CERT_ORDER 3200
#define IDD_SELF_SIGNED 3201
#define IDD_SS_DOMAIN 3202
#define IDD_SS_PROPERTIES 3203
#define IDD_SS_CREATE 3204
#define IDD_SS_LOG 3205
#define IDD_DNS_CHALLENGE 3206
#define IDD_CERT_LOG 3207
#define IDD_CERT_PASSWORD 3208

// "Let's Encrypt" sheet
#define IDC_MODE 2001
#define IDC_DOMAIN 2002
#define IDC_CONTACT 2003
#define IDC_SANS 2004
#define IDC_HTTP 2005
#define IDC_DNS 2006
#define IDC_INIT_ACCOUNT 2007
#define IDC_REGISTER 2008
#define IDC_FINALIZE 2009
#define IDC_UNREGISTER 2010
#define IDC_LOAD 2011
#define IDC_SAVE 2012
#define IDC_VERIFY_OPENSSL 2013
#define IDC_RENEW 2014
#define IDC_STATUS_LOG 2015
#define IDC_INSTRUCTIONS 2016

// "Self Signed" sheet and its pages
#define IDC_SS_TABS 2101
#define IDC_CN 2102
#define IDC_WEBIP 2103
#define IDC_KEYPW 2104
// The base of six consecutive ids, 2110 to 2115, matching the cipher indexes 0 to 5 that
// SetCertParams accepts. Index 5, AES256, is therefore 2115, and no other control may take an id
// in between.
#define IDC_CIPHER0 2110  // ... IDC_CIPHER0 + 5
#define IDC_CLEAR_DOMAIN 2120
#define IDC_DOMAIN_INFO 2121
#define IDC_SAN_GRID 2122
// Four ids, 2130 to 2133, for the key sizes from RSA 1024 to 4096 in ascending order.
#define IDC_KEYTYPE0 2130  // ... + 3
#define IDC_SERIAL0 2140   // ... + 1
// Nine ids, 2150 to 2158, for digest indexes 0 to 8; 2159 is the last free number before the next
// group.
#define IDC_DIGEST0 2150   // ... + 8
#define IDC_PROPS_HINT 2160
#define IDC_COUNTRY 2161
#define IDC_ORGANIZATION 2162
#define IDC_ORG_UNIT 2163
#define IDC_ADDRESS 2164
#define IDC_LOCALITY 2165
#define IDC_STATE 2166
#define IDC_EMAIL 2167
#define IDC_VALIDITY 2168
#define IDC_CLEAR_PROPERTIES 2169
#define IDC_CA_CERT 2170
#define IDC_SEL_CA_CERT 2171
#define IDC_CA_KEY 2172
#define IDC_SEL_CA_KEY 2173
#define IDC_LOAD_CA 2174
#define IDC_CA_PW 2175
#define IDC_CLEAR_CA 2176
#define IDC_CA_INFO 2177
#define IDC_IMPORT_PFX 2178
#define IDC_MANAGE_LU 2179
#define IDC_MANAGE_LM 2180
#define IDC_CREATE_CA 2181
#define IDC_CREATE_SSL 2182
#define IDC_CREATE_HINT 2183
#define IDC_CLEAR_LOG 2184
#define IDC_EXTERNAL_LOG 2185
#define IDC_VERIFY_LOG 2186

// DNS challenge dialog
#define IDC_DNS_ENTRY 2201
#define IDC_DNS_VALUE 2202
#define IDC_DNS_ZONE 2203

// Certificates Log window
#define IDC_CERT_LOG_MEMO 2301

// Password prompt
#define IDC_PW_PROMPT 2401
#define IDC_PW_EDIT 2402
