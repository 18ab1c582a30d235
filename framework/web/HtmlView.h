// CHtmlView: a child window hosting the WebBrowser control through our own OLE container.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <exdisp.h>
#include <mshtmhst.h>

#include "framework/Wnd.h"
#include "framework/web/NavigationBounds.h"

class CHtmlSite;
class CHtmlEventSink;

// The browser is created with the window (OnCreate) and torn down with it (OnDestroy). Every
// call and event happens on the window's thread, which AfxEnableControlContainer initialises
// for OLE. Where no HTML engine exists (Wine without Gecko) the control is still created and
// navigates, and BeforeNavigate2 and the download events fire, but no document ever completes.
// The process runs with administrator rights, so the control is hardened: the first view sets
// the process's feature controls (BrowserFeatures.h), the site hands the control our security
// manager (no control, applet or program runs from a page) and an option key of ours (none of
// the user's Internet Explorer options is read), the event sink cancels every new window, and a
// view kept within bounds (KeepWithin) goes nowhere else.
class CHtmlView : public CWnd {
public:
  CHtmlView();
  ~CHtmlView() override;

  // FALSE when the window or the WebBrowser control inside it cannot be created.
  BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
              CWnd* parent, UINT id, LPVOID param = nullptr) override;

  void Navigate2(LPCWSTR url, DWORD flags = 0, LPCWSTR targetFrame = nullptr,
                 LPCWSTR headers = nullptr, LPVOID postData = nullptr, DWORD postLength = 0);
  void SetSilent(BOOL silent);
  BOOL GetSilent() const;
  void Stop();
  // The current document's dispatch interface with a reference for the caller, or null.
  // Virtual so that a test can hand in a document of its own.
  virtual LPDISPATCH GetHtmlDocument() const;
  IWebBrowser2* GetBrowser() const { return m_pBrowserApp; }
  // From now on every navigation of the view's document and of its frames, and every window its
  // pages ask for, is judged by bounds (NavigationBounds.h) before the On... handlers hear of
  // it. A view given none goes anywhere (new windows are refused all the same).
  void KeepWithin(const NavigationBounds& bounds);

  // --- the document host (IDocHostUIHandler) asks these.
  virtual HRESULT OnGetHostInfo(DOCHOSTUIINFO* info);
  virtual HRESULT OnShowContextMenu(DWORD id, LPPOINT pt, LPUNKNOWN target, LPDISPATCH reserved);
  virtual HRESULT OnTranslateAccelerator(LPMSG msg, const GUID* group, DWORD cmdId);

  // --- events of the browser (DWebBrowserEvents2).
  virtual void OnBeforeNavigate2(LPCWSTR url, DWORD flags, LPCWSTR targetFrame,
                                 LPCWSTR headers, BOOL* cancel);
  virtual void OnNavigateComplete2(LPCWSTR url);
  virtual void OnDocumentComplete(LPCWSTR url);
  virtual void OnNavigateError(LPCWSTR url, LPCWSTR frame, DWORD statusCode, BOOL* cancel);
  virtual void OnDownloadBegin();
  virtual void OnDownloadComplete();
  virtual void OnTitleChange(LPCWSTR title);
  // An address the bounds cancelled that belongs in the signed-in user's own browser (another
  // web site at the top, the page of a new window), canonical. Called from the message loop once
  // the browser's event has returned, while the view exists. The base opens nothing.
  virtual void OnOpenOutside(LPCWSTR url);

  // Keyboard input goes to the browser's accelerator handling first.
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  int OnCreate(LPCREATESTRUCTW cs) override;
  void OnDestroy() override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(HDC hdc) override;

  IWebBrowser2* m_pBrowserApp = nullptr;
  // The DWebBrowserEvents2 sink advised on the browser (no reference for the caller).
  IDispatch* EventSink() const;

private:
  friend class CHtmlEventSink;
  // The sink's entries (frame: the pDisp of the event): the bounds first, then the handlers.
  void BeforeNavigate2(IDispatch* frame, LPCWSTR url, DWORD flags, LPCWSTR targetFrame, LPCWSTR headers,
                       BOOL* cancel);
  void NavigateComplete2(IDispatch* frame, LPCWSTR url);
  void NewWindow(LPCWSTR url);  // the window itself is refused by the sink
  // Whether the event's pDisp is this view's own browser rather than one of a frame.
  bool IsTopLevel(IDispatch* frame) const;
  // Whether the bounds allow url; an address for the user's browser is posted to OnOpenOutside.
  bool Admits(NavigationKind kind, LPCWSTR url);

  bool CreateBrowser();
  void ReleaseBrowser();
  IOleObject* m_pOleObject = nullptr;
  CHtmlSite* m_pSite = nullptr;
  CHtmlEventSink* m_pSink = nullptr;
  DWORD m_adviseCookie = 0;
  bool m_bounded = false;
  NavigationBounds m_bounds;
};
