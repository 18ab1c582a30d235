// The check that a window operation runs on the window's own thread (the UI thread).
#pragma once
#include <winsock2.h>
#include <windows.h>

// Told about an operation on a window made from a thread that does not own the window. The
// default one writes a debugger string and, in debug builds, aborts the program; the test
// programs install one that aborts too, or records it.
using AfxWrongThreadHandler = void (*)(HWND window, const char* operation);
// Installs handler (null: the default) and returns the one before.
AfxWrongThreadHandler AfxSetWrongThreadHandler(AfxWrongThreadHandler handler);
// TRUE when the calling thread owns window, or there is no such window. Otherwise the handler
// hears of it and the answer is FALSE: the caller then leaves the window and its object alone
// (a worker hands such work to the UI thread through CUiThread instead).
BOOL AfxCheckWindowThread(HWND window, const char* operation);
