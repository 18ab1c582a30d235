// The framework tests' application object and the dialog whose behaviour each test plugs in.
#pragma once
#include <functional>
#include <string>

#include "framework/Afx.h"
#include "framework_test_ids.h"
#include "message_pump.h"

class TestApp : public CWinApp {
public:
  TestApp() : CWinApp(L"FrameworkTest") {}
  int DoMessageBox(LPCWSTR prompt, UINT type, UINT helpId) override;
  std::wstring lastPrompt;
  UINT lastType = 0;
  int answer = IDCANCEL;
};
extern TestApp theApp;

// The test dialog (template IDD_TEST) with its behaviour given as callables.
class HookDialog : public CDialog {
public:
  explicit HookDialog(CWnd* parent = nullptr) : CDialog(IDD_TEST, parent) {}
  std::function<void(HookDialog&)> onInit;
  std::function<void(CDataExchange*)> onExchange;
  std::function<bool(UINT id, UINT code)> onCommand;  // true: handled
  std::function<bool(MSG*)> onPreTranslate;           // true: taken before CDialog's own
  std::function<HBRUSH(HDC, CWnd*, UINT)> onCtlColor;
  std::function<void(int id)> onDrawItem;
  bool sawCreate = false;
  bool hadHandleInCreate = false;

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  int OnCreate(LPCREATESTRUCTW cs) override;
  HBRUSH OnCtlColor(HDC hdc, CWnd* child, UINT type) override;
  void OnDrawItem(int id, LPDRAWITEMSTRUCT dis) override;
};


// Ends a modal dialog with -99 if it is still running after ms: a broken test fails, not hangs.
class ModalWatchdog {
public:
  explicit ModalWatchdog(CDialog& dlg, UINT ms = 5000);
  ~ModalWatchdog();

private:
  UINT_PTR m_timer;
};
