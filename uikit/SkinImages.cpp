// The process-wide skin images.
#include "uikit/SkinImages.h"

CGdiPlusPngResource* g_pBackgroundPng = nullptr;
CGdiPlusPngResource* g_pBannerPng = nullptr;
