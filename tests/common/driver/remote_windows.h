// Another process's windows as a test sees them: found by process, read, clicked, waited for.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace rvdrive {

// Every top-level window of a process (visible or not).
std::vector<HWND> WindowsOf(DWORD pid);
// Posts a button click to the control id of a window (BM_CLICK, as a click of the mouse).
bool Click(HWND dialog, int id);
std::wstring TextOf(HWND hwnd);
// True when a child window of parent has this text.
bool HasChildText(HWND parent, const std::wstring& text);
// Waits until cond holds or ms pass (no message pump: the product is another process).
bool WaitFor(const std::function<bool()>& cond, DWORD ms = 10000);

}  // namespace rvdrive
