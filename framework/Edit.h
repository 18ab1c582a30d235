// CEdit: a single-line edit control, as the install-folder field uses it.
#pragma once
#include "framework/Wnd.h"

class CEdit : public CWnd {
public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // EM_SETSEL takes character offsets (0 to -1 selects all); unless noScroll, EM_SCROLLCARET then
  // brings the caret into view.
  void SetSel(int start, int end, BOOL noScroll = FALSE) { SendMessage(EM_SETSEL, start, end); if (!noScroll) SendMessage(EM_SCROLLCARET); }
  void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
  // With no selection the text goes in at the caret; canUndo keeps the change undoable.
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) { SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text)); }
};
