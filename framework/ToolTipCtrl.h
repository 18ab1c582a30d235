// CToolTipCtrl: the common-controls tooltip window and its TTM_ messages.
#pragma once
#include "framework/Wnd.h"

class CToolTipCtrl : public CWnd {
public:
  // A topmost popup owned by parent (TTS_ALWAYSTIP is added, as MFC does).
  BOOL Create(CWnd* parent, DWORD style = 0);
  // A tool on a rectangle of wnd's client area (the whole client area when rect is null).
  BOOL AddTool(CWnd* wnd, LPCWSTR text, LPCRECT rect = nullptr, UINT_PTR toolId = 0);
  void DelTool(CWnd* wnd, UINT_PTR toolId = 0);
  void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR toolId = 0);
  CString GetText(CWnd* wnd, UINT_PTR toolId = 0) const;
  int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
  void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
  int SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  void Pop() { SendMessage(TTM_POP); }

private:
  static TTTOOLINFOW ToolInfo(CWnd* wnd, UINT_PTR toolId);
};
