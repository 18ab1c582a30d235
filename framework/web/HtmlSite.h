// CHtmlSite: the OLE container side of CHtmlView (client site, in-place site and frame, host UI,
// and the services the control asks its host for: our security manager).
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <mshtmhst.h>
#include <oleidl.h>
#include <servprov.h>

class CHtmlView;
class CHtmlSecurityManager;

// One COM object for all the container interfaces, so that a query from any of them finds the
// others. The view owns one reference; Detach cuts the way back to the view when it goes.
class CHtmlSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame,
                        public IDocHostUIHandler2, public IServiceProvider {
public:
  // The registry key the control reads its options from in place of Internet Explorer's; nothing
  // creates it, so the control takes its defaults.
  static const wchar_t kOptionKeyPath[];

  explicit CHtmlSite(CHtmlView* view);
  void Detach() { m_view = nullptr; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** out) override;
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (both sites and the frame)
  STDMETHODIMP GetWindow(HWND* out) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override;
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT rect) override;

  // IOleInPlaceUIWindow and IOleInPlaceFrame: no toolbars, menus or status bar here.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* obj, LPCOLESTR) override;
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }  // also IDocHostUIHandler's
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDocHostUIHandler: the look and input rules come from the view's On... operations.
  STDMETHODIMP ShowContextMenu(DWORD id, POINT* pt, IUnknown* target, IDispatch* reserved) override;
  STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
  STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                      IOleInPlaceUIWindow*) override { return S_FALSE; }
  STDMETHODIMP HideUI() override { return S_OK; }
  STDMETHODIMP UpdateUI() override { return S_OK; }
  STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
  STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG msg, const GUID* group, DWORD cmdId) override;
  // The control reads the user's options (style sheet, colours, fonts) from Internet Explorer's
  // key in HKCU, which any program of the user writes, unless its host names a key: the option
  // key replaces that key (the user's settings are not read), the override key (below) is only
  // laid over it (they are). Both name kOptionKeyPath, allocated for the caller.
  STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD) override;
  STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
  STDMETHODIMP GetExternal(IDispatch** out) override;
  STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override;
  STDMETHODIMP FilterDataObject(IDataObject*, IDataObject** out) override;

  // IDocHostUIHandler2
  STDMETHODIMP GetOverrideKeyPath(LPOLESTR* key, DWORD) override;

  // IServiceProvider: our security manager (SID_SInternetSecurityManager), nothing else.
  STDMETHODIMP QueryService(REFGUID service, REFIID riid, void** out) override;

  // The active object, for the view's keyboard handling (no reference for the caller).
  IOleInPlaceActiveObject* ActiveObject() const { return m_active; }

private:
  ~CHtmlSite();
  LONG m_refs = 1;
  CHtmlView* m_view;
  IOleInPlaceActiveObject* m_active = nullptr;
  CHtmlSecurityManager* m_security;  // null only when it could not be made
};
