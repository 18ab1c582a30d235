// CHtmlView: creation of the WebBrowser control in place, navigation, events and teardown.
#include "framework/web/HtmlView.h"

#include <exdispid.h>
#include <ocidl.h>

#include "framework/web/BrowserFeatures.h"
#include "framework/web/HtmlEventSink.h"
#include "framework/web/HtmlSite.h"
#include "framework/UiThread.h"
#include "framework/WinApp.h"

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView() {
  // The window is destroyed only while it is still attached to this object, which routes teardown
  // through OnDestroy. ReleaseBrowser then covers a view that never had a window, and it does
  // nothing for members already null.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) DestroyWindow();
  ReleaseBrowser();
}

// The class name passed in is ignored.
BOOL CHtmlView::Create(LPCWSTR, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id, LPVOID param) {
  // Our own plain class: the browser paints the whole client area.
  return CWnd::Create(nullptr, windowName, style | WS_CLIPCHILDREN, rect, parent, id, param);
}

int CHtmlView::OnCreate(LPCREATESTRUCTW cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!CreateBrowser()) {
    // Whatever part was made before the failure (control, site, browser) is released here.
    ReleaseBrowser();
    return -1;  // the window goes too: Create reports FALSE
  }
  return 0;
}

// The order matters: the client site is set before DoVerb activates the control inside m_hWnd's
// client rectangle, and IWebBrowser2 is queried only afterwards. Any failure returns false and
// leaves the members set so far for ReleaseBrowser.
bool CHtmlView::CreateBrowser() {
  AfxEnableControlContainer();
  HardenBrowserFeatures();  // before the first control of the process exists
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&m_pOleObject))))
    return false;
  // The site starts with the one reference the view owns; SetClientSite gives the control a
  // reference of its own.
  m_pSite = new CHtmlSite(this);
  if (FAILED(m_pOleObject->SetClientSite(static_cast<IOleClientSite*>(m_pSite)))) return false;
  RECT rc;
  GetClientRect(&rc);
  if (FAILED(m_pOleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                  static_cast<IOleClientSite*>(m_pSite), 0, m_hWnd, &rc)))
    return false;
  if (FAILED(m_pOleObject->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowserApp))))
    return false;

  // Events are wanted but not vital: a browser without them still shows pages.
  IConnectionPointContainer* container = nullptr;
  if (SUCCEEDED(m_pBrowserApp->QueryInterface(IID_IConnectionPointContainer,
                                              reinterpret_cast<void**>(&container)))) {
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
      m_pSink = new CHtmlEventSink(this);
      // A cookie of 0 means the sink is not advised: ReleaseBrowser then skips Unadvise, and
      // EventSink returns null.
      if (FAILED(point->Advise(m_pSink, &m_adviseCookie))) m_adviseCookie = 0;
      point->Release();
    }
    container->Release();
  }
  return true;
}

// Teardown runs in order. Events are unadvised first so none arrives during teardown; then the
// browser stops and is released; then the control is deactivated, closed and cut from its site;
// last, the sink and site are detached. Each pointer is nulled, so a second call does nothing.
void CHtmlView::ReleaseBrowser() {
  if (m_pBrowserApp && m_adviseCookie) {
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(m_pBrowserApp->QueryInterface(IID_IConnectionPointContainer,
                                                reinterpret_cast<void**>(&container)))) {
      IConnectionPoint* point = nullptr;
      if (SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
        point->Unadvise(m_adviseCookie);
        point->Release();
      }
      container->Release();
    }
  }
  // The cookie is cleared even when Unadvise could not be reached.
  m_adviseCookie = 0;
  if (m_pBrowserApp) {
    m_pBrowserApp->Stop();
    m_pBrowserApp->Release();
    m_pBrowserApp = nullptr;
  }
  if (m_pOleObject) {
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(m_pOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
    m_pOleObject->Close(OLECLOSE_NOSAVE);
    // Clearing the client site makes the control drop its reference to the site.
    m_pOleObject->SetClientSite(nullptr);
    m_pOleObject->Release();
    m_pOleObject = nullptr;
  }
  // Whatever the browser still holds of ours can no longer reach this object.
  if (m_pSink) {
    // Detach comes before Release because the browser may still hold the sink or site; a later
    // call into either then finds no view.
    m_pSink->Detach();
    m_pSink->Release();
    m_pSink = nullptr;
  }
  if (m_pSite) {
    m_pSite->Detach();
    m_pSite->Release();
    m_pSite = nullptr;
  }
}

void CHtmlView::OnDestroy() {
  // Released while m_hWnd is still valid, before the base handles the destruction.
  ReleaseBrowser();
  CWnd::OnDestroy();
}

void CHtmlView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  IOleInPlaceObject* inPlace = nullptr;
  if (m_pOleObject &&
      SUCCEEDED(m_pOleObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
    // The control is given the whole new client area, in client coordinates, as both position and
    // clip. For example, cx=800 and cy=600 give {0,0,800,600}.
    RECT rc = {0, 0, cx, cy};
    inPlace->SetObjectRects(&rc, &rc);
    inPlace->Release();
  }
}

// Nothing is erased, because the browser paints the whole client area.
BOOL CHtmlView::OnEraseBkgnd(HDC) { return TRUE; }

void CHtmlView::Navigate2(LPCWSTR url, DWORD flags, LPCWSTR targetFrame, LPCWSTR headers,
                          LPVOID postData, DWORD postLength) {
  if (!m_pBrowserApp || !url) return;
  VARIANT vUrl, vFlags, vTarget, vPost, vHeaders;
  // Optional arguments that are not given stay VT_EMPTY.
  VariantInit(&vUrl); VariantInit(&vFlags); VariantInit(&vTarget); VariantInit(&vPost); VariantInit(&vHeaders);
  V_VT(&vUrl) = VT_BSTR;
  V_BSTR(&vUrl) = SysAllocString(url);
  V_VT(&vFlags) = VT_I4;
  V_I4(&vFlags) = static_cast<LONG>(flags);
  if (targetFrame) { V_VT(&vTarget) = VT_BSTR; V_BSTR(&vTarget) = SysAllocString(targetFrame); }
  if (headers) { V_VT(&vHeaders) = VT_BSTR; V_BSTR(&vHeaders) = SysAllocString(headers); }
  if (postData && postLength) {
    // Post data is copied into a zero-based byte array; if that array cannot be made, the
    // navigation goes ahead without post data.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, postLength);
    void* bytes = nullptr;
    if (sa && SUCCEEDED(SafeArrayAccessData(sa, &bytes))) {
      memcpy(bytes, postData, postLength);
      SafeArrayUnaccessData(sa);
      V_VT(&vPost) = VT_ARRAY | VT_UI1;
      V_ARRAY(&vPost) = sa;
    }
  }
  // Returns once the navigation has started: nothing waits for the page.
  m_pBrowserApp->Navigate2(&vUrl, &vFlags, &vTarget, &vPost, &vHeaders);
  // vFlags holds no allocation; VariantClear frees the strings and the array.
  VariantClear(&vUrl); VariantClear(&vTarget); VariantClear(&vPost); VariantClear(&vHeaders);
}

void CHtmlView::SetSilent(BOOL silent) {
  if (m_pBrowserApp) m_pBrowserApp->put_Silent(silent ? VARIANT_TRUE : VARIANT_FALSE);
}

BOOL CHtmlView::GetSilent() const {
  VARIANT_BOOL silent = VARIANT_FALSE;
  if (m_pBrowserApp) m_pBrowserApp->get_Silent(&silent);
  // FALSE when there is no browser.
  return silent == VARIANT_TRUE;
}

void CHtmlView::Stop() {
  if (m_pBrowserApp) m_pBrowserApp->Stop();
}

LPDISPATCH CHtmlView::GetHtmlDocument() const {
  IDispatch* doc = nullptr;
  // get_Document supplies the caller's reference; the result is null when there is no browser or
  // the call fails.
  if (m_pBrowserApp && FAILED(m_pBrowserApp->get_Document(&doc))) doc = nullptr;
  return doc;
}

// Null until Advise has succeeded.
IDispatch* CHtmlView::EventSink() const { return m_adviseCookie ? m_pSink : nullptr; }

HRESULT CHtmlView::OnGetHostInfo(DOCHOSTUIINFO*) { return E_NOTIMPL; }

// S_FALSE lets the control show its own menu.
HRESULT CHtmlView::OnShowContextMenu(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH) { return S_FALSE; }

HRESULT CHtmlView::OnTranslateAccelerator(LPMSG, const GUID*, DWORD) { return S_FALSE; }

void CHtmlView::KeepWithin(const NavigationBounds& bounds) {
  m_bounds = bounds;
  // Once set, the view stays bounded; a later call only replaces the bounds.
  m_bounded = true;
}

bool CHtmlView::IsTopLevel(IDispatch* frame) const {
  if (!frame || !m_pBrowserApp) return false;
  // COM identity: the same object answers the same IUnknown.
  IUnknown *theirs = nullptr, *ours = nullptr;
  bool same = SUCCEEDED(frame->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&theirs))) &&
              SUCCEEDED(m_pBrowserApp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ours))) &&
              theirs == ours;
  if (theirs) theirs->Release();
  if (ours) ours->Release();
  return same;
}

bool CHtmlView::Admits(NavigationKind kind, LPCWSTR url) {
  // An unbounded view admits everything except new windows, and posts nothing.
  if (!m_bounded) return kind != NavigationKind::kNewWindow;
  std::wstring outside;
  NavigationVerdict verdict = JudgeNavigation(m_bounds, kind, url, &outside);
  // Later, not inside the browser's event: opening goes to another process's objects, and the
  // calls out would let messages reach the browser in the middle of its navigation.
  if (verdict == NavigationVerdict::kOpenAsUser)
    CUiThread::Post(this, [this, outside] { OnOpenOutside(outside.c_str()); });
  // Only kAllow admits the navigation, so an address sent to the user's browser is still cancelled
  // here.
  return verdict == NavigationVerdict::kAllow;
}

void CHtmlView::BeforeNavigate2(IDispatch* frame, LPCWSTR url, DWORD flags, LPCWSTR targetFrame, LPCWSTR headers,
                                BOOL* cancel) {
  // The bounds are judged first, so a refused navigation never reaches OnBeforeNavigate2;
  // otherwise the handler decides, starting from the sink's FALSE.
  if (!Admits(IsTopLevel(frame) ? NavigationKind::kTopLevel : NavigationKind::kFrame, url)) {
    *cancel = TRUE;
    return;
  }
  OnBeforeNavigate2(url, flags, targetFrame, headers, cancel);
}

void CHtmlView::NavigateComplete2(IDispatch* frame, LPCWSTR url) {
  // A server's redirect raises no BeforeNavigate2: a document that came from outside the bounds
  // all the same goes, and nothing is opened for it (a portal that redirects would otherwise open
  // the user's browser at every start).
  if (m_bounded && IsTopLevel(frame) && JudgeNavigation(m_bounds, NavigationKind::kTopLevel, url, nullptr) !=
                                            NavigationVerdict::kAllow) {
    Stop();
    if (m_bounds.blank) Navigate2(L"about:blank");
    return;
  }
  OnNavigateComplete2(url);
}

// The result is ignored, because the sink has already cancelled the window; only the posting of an
// address for the user's browser matters.
void CHtmlView::NewWindow(LPCWSTR url) { Admits(NavigationKind::kNewWindow, url); }

// The base handlers do nothing.
void CHtmlView::OnOpenOutside(LPCWSTR) {}
void CHtmlView::OnBeforeNavigate2(LPCWSTR, DWORD, LPCWSTR, LPCWSTR, BOOL*) {}
void CHtmlView::OnNavigateComplete2(LPCWSTR) {}
void CHtmlView::OnDocumentComplete(LPCWSTR) {}
void CHtmlView::OnNavigateError(LPCWSTR, LPCWSTR, DWORD, BOOL*) {}
void CHtmlView::OnDownloadBegin() {}
void CHtmlView::OnDownloadComplete() {}
void CHtmlView::OnTitleChange(LPCWSTR) {}

BOOL CHtmlView::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
  // Only keyboard messages for this window or its children are considered.
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  IOleInPlaceActiveObject* active = m_pSite ? m_pSite->ActiveObject() : nullptr;
  // TRUE, meaning the message loop does not dispatch the message, only when the control's active
  // object consumed the key.
  return active && active->TranslateAccelerator(pMsg) == S_OK;
}
