// Control ids of the action choice (select_actions.rc).
#pragma once

#define IDD_SELECT_ACTIONS 4014
#define IDC_SA_APPLICATION 100
#define IDC_SA_MAIL 101
#define IDC_SA_MESSAGE 102
