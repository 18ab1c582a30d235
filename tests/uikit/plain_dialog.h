// A dialog from one of the test templates, whose data exchange and commands a test plugs in.
#pragma once
#include <functional>

#include "framework/Afx.h"
#include "uikit_test_ids.h"

class PlainDialog : public CDialog {
public:
  explicit PlainDialog(UINT id = IDD_PLAIN, CWnd* parent = nullptr) : CDialog(id, parent) {}
  std::function<void(CDataExchange*)> onExchange;
  std::function<bool(UINT id, UINT code)> onCommand;
  void DoDataExchange(CDataExchange* pDX) override {
    if (onExchange) onExchange(pDX);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (onCommand && onCommand(LOWORD(wParam), HIWORD(wParam))) return TRUE;
    return CDialog::OnCommand(wParam, lParam);
  }
};
