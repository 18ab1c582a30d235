// CStatic: creation and the reflected owner-draw request.
#include "framework/Static.h"

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& r, CWnd* parent, UINT id) {
  return CWnd::Create(L"STATIC", text, style, r, parent, id);
}

// Paints nothing by default; an SS_OWNERDRAW static gets its picture only from an override.
void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Other messages go on to CWnd; for WM_DRAWITEM, TRUE is stored as the result.
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  *pResult = TRUE;
  return TRUE;
}
