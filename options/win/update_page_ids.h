// Control ids of the options window's Update page (update_page.rc).
#pragma once

#define IDD_UPDATE_PAGE 4600
#define IDC_UPD_PRODUCT_NAME 4601
#define IDC_UPD_YOUR_VERSION_CAPTION 4602
#define IDC_UPD_YOUR_VERSION 4603
#define IDC_UPD_WEB_VERSION 4604
#define IDC_UPD_AUTHOR 4605
#define IDC_UPD_EMAIL 4606
#define IDC_UPD_CONTROL 4607
#define IDC_UPD_SITE_WEB 4608
#define IDC_UPD_PROGRESS 4609
#define IDC_UPD_FILE 4610
#define IDC_UPD_VERIFY 4611
