// Another process's windows, read and clicked (see remote_windows.h).
#include "remote_windows.h"

#include <utility>

namespace rvdrive {

namespace {

// EnumWindows visits top-level windows only. The pair carries the pid in and the list out, and
// returning TRUE continues the enumeration.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == found->first) found->second.push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK MatchChildText(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<std::pair<std::wstring, bool>*>(param);
  // EnumChildWindows also reaches nested children. There is no early stop; the flag is only ever
  // set.
  if (TextOf(child) == search->first) search->second = true;
  return TRUE;
}

}  // namespace

std::vector<HWND> WindowsOf(DWORD pid) {
  std::pair<DWORD, std::vector<HWND>> found(pid, {});
  EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

bool Click(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Without such a control this returns false and posts nothing. PostMessageW returns before the
  // product handles the click.
  return button && PostMessageW(button, BM_CLICK, 0, 0);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[512] = L"";
  // Longer text is cut to the 512-character buffer. A hung window or a timeout leaves the empty
  // string.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, nullptr);
  return text;
}

bool HasChildText(HWND parent, const std::wstring& text) {
  std::pair<std::wstring, bool> search(text, false);
  EnumChildWindows(parent, &MatchChildText, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

bool WaitFor(const std::function<bool()>& cond, DWORD ms) {
  DWORD start = GetTickCount();
  while (!cond()) {
    // The unsigned subtraction stays correct across GetTickCount wrapping. cond is tested before
    // the time, so a cond that already holds returns true even when ms is 0.
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

}  // namespace rvdrive
