// Resource ids of the pictures and the dialog template that the widget kit loads itself.
#pragma once

const unsigned kPngBackground = 6038;      // window background artwork
const unsigned kPngBanner = 6039;          // banner
const unsigned kPngProgressFill1 = 6071;   // download bar fill, 380x10
const unsigned kPngProgressFill2 = 6072;   // extraction bar fill, 384x14
const unsigned kPngCheckOff = 6068;        // check box mark, not ticked
const unsigned kPngCheckOn = 6069;         // check box mark, ticked
const unsigned kPngMsgBoxBack = 6079;      // message box background, 362x194
const unsigned kPngMsgBoxIcon = 1067;      // message box warning icon, 32x32
// Message box button faces: normal, hover, pressed.
const unsigned kPngBoxConfirm[3] = {1061, 1063, 1062};  // "quit"
const unsigned kPngBoxCancel[3] = {1064, 1066, 1065};   // "cancel"
const unsigned kPngBoxClose[3] = {6042, 6081, 6080};    // the small close button
const unsigned kDlgMessageBox = 159;       // message box dialog template
