// CHtmlSite: the container interfaces that the WebBrowser control asks its host for.
#include "framework/web/HtmlSite.h"

#include <urlmon.h>

#include <cwchar>
#include <new>

#include "framework/web/HtmlView.h"
#include "framework/web/SecurityManager.h"

namespace {

// The key path in task memory for the control, which frees it.
HRESULT AllocKeyPath(LPOLESTR* key) {
  // Both key-path methods share this helper, and a null out pointer is refused before anything is
  // allocated.
  if (!key) return E_POINTER;
  // The byte count includes the terminating null, so the memcpy below hands the control a complete
  // string in task memory.
  size_t bytes = (wcslen(CHtmlSite::kOptionKeyPath) + 1) * sizeof(wchar_t);
  *key = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*key) return E_OUTOFMEMORY;
  memcpy(*key, CHtmlSite::kOptionKeyPath, bytes);
  return S_OK;
}

}  // namespace

// The option key and the override key both name this one relative key.
const wchar_t CHtmlSite::kOptionKeyPath[] = L"Software\\RavelinDownloader\\Browser";

// The security manager is made with nothrow new: when that fails, m_security stays null and
// QueryService hands out nothing rather than the whole site failing.
CHtmlSite::CHtmlSite(CHtmlView* view) : m_view(view), m_security(new (std::nothrow) CHtmlSecurityManager) {}

// Runs only from Release once the last reference goes, and drops the references this object holds
// on the active object and the security manager.
CHtmlSite::~CHtmlSite() {
  if (m_active) m_active->Release();
  if (m_security) m_security->Release();
}

STDMETHODIMP CHtmlSite::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // IUnknown is always answered through the IOleClientSite base, so every query for IUnknown
  // yields the same pointer, as COM identity requires; each other interface is cast through its
  // own base so its vtable is right.
  if (riid == IID_IUnknown || riid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame) {
    *out = static_cast<IOleInPlaceFrame*>(this);
  } else if (riid == IID_IDocHostUIHandler || riid == __uuidof(IDocHostUIHandler2)) {  // not in libuuid
    *out = static_cast<IDocHostUIHandler2*>(this);
  } else if (riid == IID_IServiceProvider) {
    *out = static_cast<IServiceProvider*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // The reference taken here belongs to the caller.
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CHtmlSite::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CHtmlSite::Release() {
  LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// There is no container object, so the out pointer is nulled and the control is told so.
STDMETHODIMP CHtmlSite::GetContainer(IOleContainer** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP CHtmlSite::GetWindow(HWND* out) {
  if (!out) return E_POINTER;
  *out = m_view ? m_view->m_hWnd : nullptr;
  // E_FAIL once the view is detached or has no window yet.
  return *out ? S_OK : E_FAIL;
}

STDMETHODIMP CHtmlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                         LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !doc || !pos || !clip || !info) return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  // The frame is this same object, and the control receives its own reference to it; no separate
  // document window is offered.
  AddRef();
  *doc = nullptr;
  HWND h = m_view ? m_view->m_hWnd : nullptr;
  ::GetClientRect(h, pos);
  ::GetClientRect(h, clip);
  // There is no accelerator table: keys reach the control through the view's PreTranslateMessage
  // instead.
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
  // AddRef comes before Release, so handing in the object already held does not free it; null
  // clears it when the control deactivates.
  if (obj) obj->AddRef();
  if (m_active) m_active->Release();
  m_active = obj;
  return S_OK;
}

STDMETHODIMP CHtmlSite::ShowContextMenu(DWORD id, POINT* pt, IUnknown* target, IDispatch* reserved) {
  // With no view left, S_OK tells the control the menu was handled, so none appears.
  return m_view ? m_view->OnShowContextMenu(id, pt, target, reserved) : S_OK;
}

STDMETHODIMP CHtmlSite::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return E_POINTER;
  // E_NOTIMPL lets the control keep its own host defaults.
  return m_view ? m_view->OnGetHostInfo(info) : E_NOTIMPL;
}

STDMETHODIMP CHtmlSite::TranslateAccelerator(LPMSG msg, const GUID* group, DWORD cmdId) {
  // S_FALSE leaves the key to the control.
  return m_view ? m_view->OnTranslateAccelerator(msg, group, cmdId) : S_FALSE;
}

STDMETHODIMP CHtmlSite::GetOptionKeyPath(LPOLESTR* key, DWORD) { return AllocKeyPath(key); }

STDMETHODIMP CHtmlSite::GetOverrideKeyPath(LPOLESTR* key, DWORD) { return AllocKeyPath(key); }

STDMETHODIMP CHtmlSite::GetExternal(IDispatch** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CHtmlSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out) *out = nullptr;
  // S_FALSE keeps the address unchanged.
  return S_FALSE;
}

STDMETHODIMP CHtmlSite::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out) *out = nullptr;
  // S_FALSE offers no replacement data object.
  return S_FALSE;
}

STDMETHODIMP CHtmlSite::QueryService(REFGUID service, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Every other service, and this one when the manager could not be made, gets E_NOINTERFACE.
  if (service != SID_SInternetSecurityManager || !m_security) return E_NOINTERFACE;
  return m_security->QueryInterface(riid, out);
}
