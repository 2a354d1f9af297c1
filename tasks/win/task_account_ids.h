// Control ids of the account window (task_account.rc).
#pragma once

#define IDD_TASK_ACCOUNT 4013
#define IDC_TA_USER_LABEL 100
#define IDC_TA_USER 101
#define IDC_TA_PASSWORD_LABEL 102
#define IDC_TA_PASSWORD 103
#define IDC_TA_SHOW_PASSWORD 104
#define IDC_TA_USE_SYSTEM 105
