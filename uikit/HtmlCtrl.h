// CHtmlCtrl: the WebBrowser view as a plain child control: no borders, no scroll bars, no input,
// no context menu, and no way off its own site.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <mshtml.h>

#include "framework/web/HtmlView.h"

// The process runs with administrator rights: the view goes nowhere until its owner keeps it
// within a site (KeepWithinOriginOf), and then only there; another web site it is led to opens
// in the signed-in user's own browser (OpenUrlAsUser), through the desktop shell.
class CHtmlCtrl : public CHtmlView {
public:
  CHtmlCtrl();
  ~CHtmlCtrl() override;

  // Keeps the view within the origin (scheme, host and port) of address, and about:blank when
  // blank (see NavigationBounds.h). An address without an origin keeps it from going anywhere.
  void KeepWithinOriginOf(LPCWSTR address, bool blank);

  // Swallows key presses and right-button messages, so nothing types into the page or opens
  // its context menu.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override;
  // S_OK: the host has handled it, so MSHTML shows no menu, whichever key or button asked
  // (Shift+F10 comes as WM_SYSKEYDOWN, which the filter lets pass).
  HRESULT OnShowContextMenu(DWORD id, LPPOINT pt, LPUNKNOWN target, LPDISPATCH reserved) override;
  void OnDocumentComplete(LPCWSTR url) override;
  // Opens the page as the signed-in user, never with this process's token.
  void OnOpenOutside(LPCWSTR url) override;

  // The document interface held since the last completed document, or null.
  IHTMLDocument2* GetDocument() const { return m_pDocument; }

protected:
  void OnDestroy() override;
  // UTF-8, no scroll bar, no overflow, no border on the current document.
  void ApplyPageSettings();
  void ReleaseDocument();

  IHTMLDocument2* m_pDocument = nullptr;
};
