// CHtmlCtrl: its bounds, the input filter, the host flags and the settings applied to every
// loaded page.
#include "uikit/HtmlCtrl.h"

#include "helpers/ShellOpen.h"

namespace {

// Sets a string property through a BSTR made for the call.
template <typename T>
void PutString(T* target, HRESULT (STDMETHODCALLTYPE T::*put)(BSTR), const wchar_t* value) {
  // COM in-parameters stay owned by the caller, so the string is freed as soon as the setter
  // returns.
  BSTR text = SysAllocString(value);
  (target->*put)(text);
  SysFreeString(text);
}

}  // namespace

// Default bounds keep the view from going anywhere until KeepWithinOriginOf is called.
CHtmlCtrl::CHtmlCtrl() { KeepWithin(NavigationBounds()); }

CHtmlCtrl::~CHtmlCtrl() { ReleaseDocument(); }

void CHtmlCtrl::KeepWithinOriginOf(LPCWSTR address, bool blank) {
  NavigationBounds bounds;
  BoundsOfAddress(address, blank, &bounds);  // bounds that hold nothing when it fails
  KeepWithin(bounds);
}

HRESULT CHtmlCtrl::OnShowContextMenu(DWORD, LPPOINT, LPUNKNOWN, LPDISPATCH) { return S_OK; }

void CHtmlCtrl::OnOpenOutside(LPCWSTR url) { OpenUrlAsUser(url); }

// Nulling the pointer lets OnDestroy and the destructor both call this: the second call finds null
// and does nothing.
void CHtmlCtrl::ReleaseDocument() {
  if (m_pDocument) {
    m_pDocument->Release();
    m_pDocument = nullptr;
  }
}

BOOL CHtmlCtrl::PreTranslateMessage(MSG* pMsg) {
  switch (pMsg->message) {
  case WM_KEYDOWN:
  case WM_RBUTTONDOWN:
  case WM_RBUTTONUP:
  case WM_RBUTTONDBLCLK:
    // TRUE marks the message as handled, so it is never dispatched to the browser window.
    return TRUE;
  default:
    return CHtmlView::PreTranslateMessage(pMsg);
  }
}

HRESULT CHtmlCtrl::OnGetHostInfo(DOCHOSTUIINFO* info) {
  // OR-ing keeps whatever flags the caller already set.
  info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
  return S_OK;
}

void CHtmlCtrl::OnDocumentComplete(LPCWSTR url) {
  ApplyPageSettings();
  CHtmlView::OnDocumentComplete(url);
}

void CHtmlCtrl::ApplyPageSettings() {
  // A new document replaces the one held before.
  ReleaseDocument();
  IDispatch* dispatch = GetHtmlDocument();
  if (!dispatch) return;
  // A successful QueryInterface adds the one reference that m_pDocument holds until
  // ReleaseDocument; the dispatch pointer's own reference is dropped just after.
  HRESULT hr = dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&m_pDocument));
  dispatch->Release();
  // Reset on failure so ReleaseDocument never releases an interface that was not obtained.
  if (FAILED(hr) || !m_pDocument) {
    m_pDocument = nullptr;
    return;
  }
  PutString(m_pDocument, &IHTMLDocument2::put_charset, L"utf-8");
  IHTMLElement* body = nullptr;
  // Without a body only the charset is set; the document reference is still kept.
  if (FAILED(m_pDocument->get_body(&body)) || !body) return;
  IHTMLBodyElement* bodyElement = nullptr;
  if (SUCCEEDED(body->QueryInterface(IID_IHTMLBodyElement, reinterpret_cast<void**>(&bodyElement))) &&
      bodyElement) {
    PutString(bodyElement, &IHTMLBodyElement::put_scroll, L"no");
    bodyElement->Release();
  }
  IHTMLStyle* style = nullptr;
  if (SUCCEEDED(body->get_style(&style)) && style) {
    PutString(style, &IHTMLStyle::put_overflow, L"hidden");
    PutString(style, &IHTMLStyle::put_border, L"none");
    style->Release();
  }
  // The body goes last because both the body element and its style were obtained from it.
  body->Release();
}

void CHtmlCtrl::OnDestroy() {
  // The document is let go before the base class tears down the browser.
  ReleaseDocument();
  CHtmlView::OnDestroy();
}
