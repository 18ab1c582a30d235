// CHtmlSite: the container interfaces that the WebBrowser control asks its host for.
#include "framework/web/HtmlSite.h"

#include "framework/web/HtmlView.h"

CHtmlSite::~CHtmlSite() {
  if (m_active) m_active->Release();
}

STDMETHODIMP CHtmlSite::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (riid == IID_IDocHostUIHandler) {
    *out = static_cast<IDocHostUIHandler*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CHtmlSite::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CHtmlSite::Release() {
  LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CHtmlSite::GetContainer(IOleContainer** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CHtmlSite::GetWindow(HWND* out) {
  if (!out) return E_POINTER;
  *out = m_view ? m_view->m_hWnd : nullptr;
  return *out ? S_OK : E_FAIL;
}

STDMETHODIMP CHtmlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                         LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !doc || !pos || !clip || !info) return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  *doc = nullptr;
  HWND h = m_view ? m_view->m_hWnd : nullptr;
  ::GetClientRect(h, pos);
  ::GetClientRect(h, clip);
  info->fMDIApp = FALSE;
  info->hwndFrame = h;
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

STDMETHODIMP CHtmlSite::OnPosRectChange(LPCRECT) {
  // The browser always fills the view; the view's own size decides.
  return S_OK;
}

STDMETHODIMP CHtmlSite::SetActiveObject(IOleInPlaceActiveObject* obj, LPCOLESTR) {
  if (obj) obj->AddRef();
  if (m_active) m_active->Release();
  m_active = obj;
  return S_OK;
}

STDMETHODIMP CHtmlSite::ShowContextMenu(DWORD id, POINT* pt, IUnknown* target, IDispatch* reserved) {
  return m_view ? m_view->OnShowContextMenu(id, pt, target, reserved) : S_OK;
}

STDMETHODIMP CHtmlSite::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return E_POINTER;
  return m_view ? m_view->OnGetHostInfo(info) : E_NOTIMPL;
}

STDMETHODIMP CHtmlSite::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD cmdId) {
  return m_view ? m_view->OnTranslateAccelerator(msg, group, cmdId) : S_FALSE;
}

STDMETHODIMP CHtmlSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
  if (key) *key = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CHtmlSite::GetExternal(IDispatch** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CHtmlSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

STDMETHODIMP CHtmlSite::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}
