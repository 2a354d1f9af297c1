// Control ids of the options window's first page (vantorel_page.rc).
#pragma once

#define IDD_VANTOREL_PAGE 4500
#define IDC_VR_EXTERNAL_IP_LABEL 4501
#define IDC_VR_EXTERNAL_IP 4502
#define IDC_VR_COPY_HINT 4503
#define IDC_VR_ADAPTERS 4504
#define IDC_VR_VERSION 4505
#define IDC_VR_WINDOWS 4506
#define IDC_VR_PROVERB 4507
