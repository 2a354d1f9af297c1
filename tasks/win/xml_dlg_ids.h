// Control ids of the task XML window (xml_dlg.rc).
#pragma once

#define IDD_XML_DLG 4015
#define IDC_XD_NAME_LABEL 100
#define IDC_XD_NAME 101
#define IDC_XD_XML_LABEL 102
#define IDC_XD_XML 103
#define IDC_XD_HINT 104
#define IDC_XD_COPY 110
#define IDC_XD_LOAD 111
#define IDC_XD_SAVE 112
#define IDC_XD_IMPORT 113
