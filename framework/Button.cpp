// CButton: creation and the reflected owner-draw request.
#include "framework/Button.h"

// Creates a window of the system's BUTTON class; style picks push, check box or owner-drawn.
BOOL CButton::Create(LPCWSTR caption, DWORD style, const RECT& r, CWnd* parent, UINT id) {
  return CWnd::Create(L"BUTTON", caption, style, r, parent, id);
}

// Paints nothing by default, yet WM_DRAWITEM is still answered TRUE.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  // lParam is the parent's DRAWITEMSTRUCT; the TRUE stored in *pResult becomes the WM_DRAWITEM
  // result.
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  *pResult = TRUE;
  return TRUE;
}
