// CWnd: the wrappers that take more than one Win32 call (text, styles, placement, centring).
#include "framework/Wnd.h"

#include <vector>

// A RECT is two POINTs in a row, top-left then bottom-right, so mapping two points converts both
// corners.
void CWnd::ClientToScreen(LPRECT r) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::ScreenToClient(LPRECT r) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2);
}

void CWnd::GetWindowText(CString& text) const {
  int n = ::GetWindowTextLengthW(m_hWnd);
  // One more slot for the terminator. It is zero-filled so that a failing GetWindowTextW still
  // yields an empty string; text that grew since the length was read is cut to n characters.
  std::vector<wchar_t> buf(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
  ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
  text = buf.data();
}

BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}

static BOOL ChangeLong(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD old = static_cast<DWORD>(::GetWindowLongW(h, index));
  DWORD now = (old & ~remove) | add;
  // Nothing changed, for example when the same bit is removed and added: FALSE, and no
  // SetWindowPos.
  if (now == old) return FALSE;
  ::SetWindowLongW(h, index, static_cast<LONG>(now));
  if (flags)
    ::SetWindowPos(h, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  return ChangeLong(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ChangeLong(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::CenterWindow(CWnd* alternate) {
  DWORD style = GetStyle();
  HWND center = alternate ? alternate->m_hWnd : nullptr;
  if (!center) center = (style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
  // An owner that is hidden or minimised is no reference: the work area is.
  if (center && !(style & WS_CHILD) && (!::IsWindowVisible(center) || ::IsIconic(center)))
    center = nullptr;

  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  ::GetMonitorInfoW(::MonitorFromWindow(center ? center : m_hWnd, MONITOR_DEFAULTTOPRIMARY), &mi);
  CRect area = mi.rcWork;
  CRect ref = area;
  // A child is placed in its parent's client coordinates: the area is the client rectangle, and
  // any other reference is mapped into it.
  if (style & WS_CHILD) {
    HWND parent = ::GetParent(m_hWnd);
    ::GetClientRect(parent, &area);
    ref = area;
    if (center && center != parent) {
      ::GetWindowRect(center, &ref);
      ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&ref), 2);
    }
  } else if (center) {
    ::GetWindowRect(center, &ref);
  }

  CRect me;
  GetWindowRect(&me);
  if (style & WS_CHILD) ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&me), 2);
  // For example, ref from 0 to 1000 and a 400-wide window give x 300. The right edge is clamped
  // before the left, so a window wider than the area starts at area.left.
  int x = ref.left + (ref.Width() - me.Width()) / 2;
  int y = ref.top + (ref.Height() - me.Height()) / 2;
  if (x + me.Width() > area.right) x = area.right - me.Width();
  if (x < area.left) x = area.left;
  if (y + me.Height() > area.bottom) y = area.bottom - me.Height();
  if (y < area.top) y = area.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
