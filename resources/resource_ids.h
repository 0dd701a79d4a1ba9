// Ids of the setup program's resources and dialog controls, shared by the
// resource script and the Win32 code. The control ids double as the ids of
// their texts in the string tables (setup/string_tables.h names them so).
#pragma once

#define IDI_SETUP 1
#define IDD_SETUP 1000

#define IDC_INSTALL 99  // OK: runs the installation
// Cancel is the system's IDCANCEL (2).
#define IDC_HEADER 1001       // product name and version
#define IDC_EDITION 1002      // edition combo box
#define IDC_HEADER_ICON 1003  // the product's icon, top right, at the display's scale
#define IDC_LANGUAGES 1010    // language list view
#define IDC_DESTINATION_LABEL 1031
#define IDC_DESTINATION 1032        // destination folder edit box
#define IDC_BROWSE 1033             // "..." folder browser
#define IDC_START_MENU 1041         // check box: Start-menu group
#define IDC_DESKTOP_ICON 1042       // check box: desktop shortcut
#define IDC_QUICK_LAUNCH_ICON 1043  // check box: Quick Launch shortcut
#define IDC_STATUS 1047             // file being installed
#define IDC_PROGRESS 1048           // the run's progress, shown while it works

// Commands of the language list's context menu.
#define IDM_CHECK_ALL 136
#define IDM_UNCHECK_ALL 137
#define IDM_INVERT_CHECKS 138
