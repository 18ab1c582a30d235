// CEdit: creation.
#include "framework/Edit.h"

BOOL CEdit::Create(DWORD style, const RECT& r, CWnd* parent, UINT id) {
  // Created with empty text; DDX_Text or SetWindowText fills it later.
  return CWnd::Create(L"EDIT", L"", style, r, parent, id);
}
