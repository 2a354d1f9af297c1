// Control ids of the Scheduler tab's template (scheduler_tab.rc) and of its menus.
#pragma once

#define IDD_SCHEDULER_TAB 3900
#define IDC_SCH_TARGET 3301
#define IDC_SCH_TOOLBAR 3302
#define IDC_SCH_TREE 3303
#define IDC_SCH_LIST 3304
#define IDC_SCH_STATUS 3305

// The input box of the folder commands.
#define IDD_SCHEDULER_INPUT 3901
#define IDC_SCH_INPUT_PROMPT 3311
#define IDC_SCH_INPUT_TEXT 3312

// Commands: the first id plus the command's number; the tree button on its own.
#define IDM_SCH_COMMAND_FIRST 3400
#define IDM_SCH_XML 3450
