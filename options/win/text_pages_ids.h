// Control ids of the options window's three text pages (text_pages.rc): What's New, License
// and Apps.
#pragma once

#define IDD_WHATS_NEW_PAGE 4550
#define IDD_LICENCE_PAGE 4551
#define IDD_APPS_PAGE 4552
#define IDC_TEXT_HEADER 4555
#define IDC_TEXT_BODY 4556
