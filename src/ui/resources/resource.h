// Resource and control identifiers of FW.exe, shared by the .rc script and the windows.
#pragma once

// Dialog templates
#define IDD_KX_FW_DIALOG 102
#define IDD_SIMPLE_DIALOG 103
#define IDD_MSG_DIALOG 104
#define IDD_WAIT_DIALOG 105
#define IDD_SELLANG_DIALOG 106

// Icons
#define IDR_MAINFRAME 128
#define IDI_BATTERY_LOW 129
#define IDI_BATTERY_HALF 130
#define IDI_BATTERY_FULL 131
#define IDI_MEMORY_CARD 132

// Controls
#define IDC_STATUS_TEXT 1000
#define IDC_LIST 1001
#define IDC_UPDATE_FW 1002
#define IDC_REFRESH 1003
#define IDC_MSG_ICON 1004
#define IDC_MSG_TEXT 1005
#define IDC_PROGRESS 1006
#define IDC_CONFIRMED 1007

// Commands
#define ID_HELP 57670
