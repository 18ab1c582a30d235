// Resource ids shared by the resource scripts and the code that loads them.
#pragma once

#define IDR_CA_BUNDLE   6085  // type "CRT": PEM bundle of trusted certificate authorities
#define IDR_CONFIG_INI  172   // type "INI": the embedded configuration

// Dialog templates.
#define IDD_MAIN          102   // the main window (companion of the frame)
#define IDD_AGREEMENT     130   // the agreement dialog
#define IDD_FRAME         156   // the translucent frame
#define IDD_MESSAGEBOX    159   // the skinned message box
#define IDI_APP           128   // the program's icon

// Controls of the main window (IDD_MAIN).
#define IDC_MINIMIZE      1006
#define IDC_CLOSE         1007
#define IDC_AGREEMENT     1008
#define IDC_HIDDEN1       1021
#define IDC_HIDDEN2       1022
#define IDC_HIDDEN3       1023
#define IDC_HIDDEN4       1024
#define IDC_INSTALL       1025
#define IDC_UNUSED_STATIC 1026
#define IDC_PAUSE         1027
#define IDC_CONTINUE      1028
#define IDC_PLAY          1029
#define IDC_AGREE_LABEL   1034
#define IDC_STATUS        1038
#define IDC_AMOUNT        1039
#define IDC_AGREE_CHECK   1040
#define IDC_BROWSE        1042
#define IDC_BROWSE2       1043
#define IDC_INSTALL_TO    1044
#define IDC_INSTALL_TO2   1045
#define IDC_FREE_SPACE    1046
#define IDC_PATH_HIDDEN   1047
#define IDC_INSTALL_PATH  1048
#define IDC_DOWNLOAD_BAR  1049
#define IDC_SPEED         1050
#define IDC_TIME_LEFT     1051
#define IDC_EXTRACT_BAR   1052
#define IDC_VERIFY_LABEL  1060
#define IDC_SPINNER       6082
// Controls of the agreement dialog (IDD_AGREEMENT); only IDC_AGREE_HIDE is shown.
#define IDC_AGREE_UNUSED  1004
#define IDC_AGREE_TEXT1   1005
#define IDC_AGREE_TEXT2   1006
#define IDC_AGREE_HIDE    1007
// Controls of the message box (IDD_MESSAGEBOX).
#define IDC_BOX_CONFIRM   1021
#define IDC_BOX_CANCEL    1031
#define IDC_BOX_CLOSE     1033

// Web assets of the agreement page, served from memory by the scheme of app/WebAssets.
#define IDR_JQUERY        1056  // type "JS": jquery.min.js
#define IDR_NICESCROLL    1057  // type "JS": jquery.nicescroll.js
#define IDR_STYLE_CSS     1058  // type "CSS": style.css
#define IDR_AGREEMENT     1059  // type "JS": agreement.html
#define IDR_GIF_SPINNER   6082  // type "GIF": 37x37, 16 frames of 100 ms

// Skin pictures, type "PNG" (normal / hover / pressed faces in that order where there are three).
#define IDB_BACKGROUND    6038  // 1024x768 with alpha: the frame's artwork
#define IDB_BANNER        6039  // 1145x159
#define IDB_POP           6079  // 362x194, opaque: message box and agreement dialog; also pop.png
#define IDB_LOGO          6078  // 185x166
#define IDB_AGE_BADGE     1068  // 44x58
#define IDB_BAR_TRACK     1069  // 386x17
#define IDB_COMPLETE      1070  // 393x59: installation-complete banner
#define IDB_EXCLAMATION   1067  // 32x32
#define IDB_DOWNLOAD_FILL 6071  // 380x10
#define IDB_EXTRACT_FILL  6072  // 384x14
#define IDB_CHECK_OFF     6068  // 16x16
#define IDB_CHECK_ON      6069  // 16x16
#define IDB_INSTALL       6051  // 6051 / 6054 / 6052, 170x36
#define IDB_CONTINUE      6043  // 6043 / 6046 / 6044, 170x36
#define IDB_PLAY          6063  // 6063 / 6066 / 6064, 170x36
#define IDB_PAUSE         6059  // 6059 / 6062 / 6060, 32x16
#define IDB_BOX_QUIT      1061  // 1061 / 1063 / 1062, 120x60
#define IDB_BOX_CANCEL    1064  // 1064 / 1066 / 1065, 110x60
#define IDB_AGREE_CLOSE   6055  // 6055 / 6058 / 6056, 173x75
#define IDB_CLOSE         6042  // 6042 / 6081 / 6080, 16x16
#define IDB_MINIMIZE      6067  // 6067 / 6082 / 6083, 19x14
#define IDB_BROWSE        6047  // 6047 / 6050 / 6048, 16x14
