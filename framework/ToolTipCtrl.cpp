// CToolTipCtrl: creation and the tools of one owner window.
#include "framework/ToolTipCtrl.h"

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // The parent's handle becomes the popup's owner, and a null parent gives an unowned tooltip.
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | style,
                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  parent ? parent->m_hWnd : nullptr, nullptr);
}

// The tool structure of the common controls before version 6 additions (lpReserved): accepted
// by every version of comctl32, with or without the manifest.
TTTOOLINFOW CToolTipCtrl::ToolInfo(CWnd* wnd, UINT_PTR toolId) {
  TTTOOLINFOW ti = {};
  ti.cbSize = TTTOOLINFOW_V2_SIZE;
  ti.hwnd = wnd ? wnd->m_hWnd : nullptr;
  ti.uId = toolId;
  return ti;
}

// A tool is known by the pair (wnd handle, toolId), so DelTool, UpdateTipText and GetText must
// pass the same pair. TTF_SUBCLASS lets the control watch wnd's mouse messages itself. A null text
// becomes an empty tip.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect, UINT_PTR toolId) {
  if (!wnd) return FALSE;
  TTTOOLINFOW ti = ToolInfo(wnd, toolId);
  ti.uFlags = TTF_SUBCLASS;
  ti.lpszText = const_cast<LPWSTR>(text ? text : L"");
  // The rectangle is in wnd's client coordinates. A null rect copies the client area as it is now,
  // and a later resize is not followed.
  if (rect) ti.rect = *rect; else wnd->GetClientRect(&ti.rect);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR toolId) {
  TTTOOLINFOW ti = ToolInfo(wnd, toolId);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId) {
  TTTOOLINFOW ti = ToolInfo(wnd, toolId);
  ti.lpszText = const_cast<LPWSTR>(text ? text : L"");
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

CString CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR toolId) const {
  wchar_t buf[1024] = L"";
  TTTOOLINFOW ti = ToolInfo(wnd, toolId);
  ti.lpszText = buf;
  // wParam carries the buffer size in characters, so longer text is cut. An unknown tool leaves
  // buf empty and gives an empty string.
  SendMessage(TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&ti));
  return CString(buf);
}
