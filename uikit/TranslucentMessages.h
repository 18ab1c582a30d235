// Messages of the translucent frame: redraw, minimise and restore requests from other windows.
#pragma once
#include <winsock2.h>
#include <windows.h>

#define WM_TRANSLUCENT_REDRAW (WM_USER + 444)    // 0x5BC: wParam 1 does nothing, else re-render
#define WM_TRANSLUCENT_MINIMIZE (WM_USER + 445)  // 0x5BD: the companion's minimise button
#define WM_TRANSLUCENT_RESTORE (WM_USER + 446)   // 0x5BE: bring the frame back to the top

// The frame re-renders on this window timer.
const UINT_PTR kTranslucentRenderTimer = 99;
const UINT kTranslucentRenderPeriodMs = 80;
