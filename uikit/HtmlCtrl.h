// CHtmlCtrl: the WebBrowser view as a plain child control: no borders, no scroll bars, no input.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <mshtml.h>

#include "framework/web/HtmlView.h"

class CHtmlCtrl : public CHtmlView {
public:
  CHtmlCtrl() = default;
  ~CHtmlCtrl() override;

  // Swallows key presses and right-button messages, so nothing types into the page or opens
  // its context menu.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override;
  void OnDocumentComplete(LPCWSTR url) override;

  // The document interface held since the last completed document, or null.
  IHTMLDocument2* GetDocument() const { return m_pDocument; }

protected:
  void OnDestroy() override;
  // UTF-8, no scroll bar, no overflow, no border on the current document.
  void ApplyPageSettings();
  void ReleaseDocument();

  IHTMLDocument2* m_pDocument = nullptr;
};
