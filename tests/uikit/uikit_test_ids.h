// Ids of the widget kit's test dialogs and their controls.
#pragma once

#define IDD_FRAME 156         // the translucent frame
#define IDD_PLAIN 300         // a plain dialog for single controls

#define IDC_PLAIN_BUTTON 2001
#define IDC_PLAIN_CHECK 2002
#define IDC_PLAIN_LINK 2003
#define IDC_PLAIN_STATIC 2004
#define IDC_PLAIN_BAR 2005
