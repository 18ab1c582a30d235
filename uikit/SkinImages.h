// The process-wide skin images: the window background artwork and the banner.
#pragma once
#include "uikit/GdiPlusPngResource.h"

// Created by the application after GDI+ starts and before the frame exists; deleted and set to
// null by the frame's destructor.
extern CGdiPlusPngResource* g_pBackgroundPng;  // PNG 6038, 1024x768 with alpha
extern CGdiPlusPngResource* g_pBannerPng;      // PNG 6039, 1145x159
