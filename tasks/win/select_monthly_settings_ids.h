// Control ids of the monthly selection window (select_monthly_settings.rc).
#pragma once

#define IDD_SELECT_MONTHLY 4011
#define IDC_SM_SELECT_ALL 100
#define IDC_SM_LIST 101
