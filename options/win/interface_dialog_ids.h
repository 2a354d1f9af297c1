// Control ids of the network interface dialog (interface_dialog.rc).
#pragma once

#define IDD_INTERFACE 3100
#define IDC_INTF_COPY 101
#define IDC_INTF_OK 102
#define IDC_INTF_LIST 103
