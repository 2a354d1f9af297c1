// Control ids of the options window's Options page (general_options_page.rc).
#pragma once

#define IDD_GENERAL_OPTIONS_PAGE 4700
#define IDC_GEN_SWAP 4701
#define IDC_GEN_SWAP_STATE 4702
#define IDC_GEN_MEMO 4703
#define IDC_GEN_HOTKEYS_LEFT 4710    // and the two next
#define IDC_GEN_HOTKEYS_RIGHT 4715   // and the two next
#define IDC_GEN_NB_DAYS_EDIT 4720
#define IDC_GEN_NB_DAYS 4721
#define IDC_GEN_NOTIFY 4722
#define IDC_GEN_MENU_STYLE 4730      // and the two next
#define IDC_GEN_START 4735
#define IDC_GEN_QUIET 4736
#define IDC_GEN_SAVE_BACKUP 4737
#define IDC_GEN_RESTORE_BACKUP 4738
#define IDC_GEN_SAVE_OPTIONS 4739
