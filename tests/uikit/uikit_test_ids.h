// Ids of the widget kit's test dialogs and of the controls on the test host's companion.
#pragma once

#define IDD_FRAME 156         // the translucent frame
#define IDD_COMPANION 102     // the companion carrying the kit's controls
#define IDD_MESSAGEBOX 159    // the skinned message box
#define IDD_PLAIN 300         // a plain dialog for single controls

#define IDC_CLOSE 1007
#define IDC_MINIMIZE 1006
#define IDC_INSTALL 1025
#define IDC_PAUSE 1027
#define IDC_PLAY 1029
#define IDC_AGREE 1040
#define IDC_AGREE_LABEL 1034
#define IDC_LINK 1008
#define IDC_SPINNER 6082
#define IDC_FREE_SPACE 1046
#define IDC_BAR_DOWNLOAD 1049
#define IDC_BAR_EXTRACT 1052
#define IDC_STATUS 1038
#define IDC_BOLD_LABEL 1039
#define IDC_ASK 1050

#define IDC_PLAIN_BUTTON 2001
#define IDC_PLAIN_CHECK 2002
#define IDC_PLAIN_LINK 2003
#define IDC_PLAIN_STATIC 2004
#define IDC_PLAIN_BAR 2005
