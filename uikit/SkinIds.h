// Resource ids of the pictures the widget kit loads itself.
#pragma once

const unsigned kPngBackground = 6038;      // window background artwork
const unsigned kPngBanner = 6039;          // banner
const unsigned kPngProgressFill1 = 6071;   // download bar fill, 380x10
const unsigned kPngProgressFill2 = 6072;   // extraction bar fill, 384x14
const unsigned kPngCheckOff = 6068;        // check box mark, not ticked
const unsigned kPngCheckOn = 6069;         // check box mark, ticked
const unsigned kPngMsgBoxBack = 6079;      // message box background, 362x194
const unsigned kPngMsgBoxIcon = 1067;      // message box warning icon, 32x32
const unsigned kDlgMessageBox = 159;       // message box dialog template
