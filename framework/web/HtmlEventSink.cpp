// CHtmlEventSink: decodes the browser's events and calls the view's On... operations.
#include "framework/web/HtmlEventSink.h"

#include <exdisp.h>
#include <exdispid.h>

#include "framework/web/HtmlView.h"

namespace {

// The argument at position i counted from the first, or null when the call has fewer.
VARIANT* Arg(DISPPARAMS* p, UINT i) {
  if (!p || !p->rgvarg || i >= p->cArgs) return nullptr;
  VARIANT* v = &p->rgvarg[p->cArgs - 1 - i];
  while (v && V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
  return v;
}

// The event's pDisp: the browser of the document or frame concerned (no reference for the caller).
IDispatch* Object(DISPPARAMS* p, UINT i) {
  VARIANT* v = Arg(p, i);
  if (!v) return nullptr;
  if (V_VT(v) == VT_DISPATCH) return V_DISPATCH(v);
  if (V_VT(v) == (VT_BYREF | VT_DISPATCH) && V_DISPATCHREF(v)) return *V_DISPATCHREF(v);
  return nullptr;
}

CString Text(DISPPARAMS* p, UINT i) {
  VARIANT* v = Arg(p, i);
  if (!v) return CString();
  if (V_VT(v) == VT_BSTR) return CString(V_BSTR(v));
  if (V_VT(v) == (VT_BYREF | VT_BSTR) && V_BSTRREF(v)) return CString(*V_BSTRREF(v));
  return CString();
}

DWORD Number(DISPPARAMS* p, UINT i) {
  VARIANT* v = Arg(p, i);
  if (!v) return 0;
  VARIANT n;
  VariantInit(&n);
  if (FAILED(VariantChangeType(&n, v, 0, VT_UI4))) return 0;
  return V_UI4(&n);
}

// The view answers through a BOOL; the browser reads it back as a VARIANT_BOOL by reference.
void SetCancel(DISPPARAMS* p, UINT i, BOOL cancel) {
  VARIANT* v = Arg(p, i);
  if (v && V_VT(v) == (VT_BYREF | VT_BOOL) && V_BOOLREF(v))
    *V_BOOLREF(v) = cancel ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

STDMETHODIMP CHtmlEventSink::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (riid != IID_IUnknown && riid != IID_IDispatch && riid != DIID_DWebBrowserEvents2)
    return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) CHtmlEventSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CHtmlEventSink::Release() {
  LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CHtmlEventSink::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

STDMETHODIMP CHtmlEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP CHtmlEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p,
                                    VARIANT* result, EXCEPINFO*, UINT*) {
  if (result) VariantInit(result);
  // No page opens a window: it would be a browser of the installer's process, with its rights
  // and none of this view's rules. Cancelled whether or not the view is still there; the view
  // judges the address NewWindow3 names.
  if (id == DISPID_NEWWINDOW2 || id == DISPID_NEWWINDOW3) {  // ppDisp, Cancel[, Flags, Context, URL]
    SetCancel(p, 1, TRUE);
    if (id != DISPID_NEWWINDOW3 || !m_view) return S_OK;
  }
  CHtmlView* view = m_view;
  if (!view) {
    // Nothing judges a navigation any more: none goes on.
    if (id == DISPID_BEFORENAVIGATE2) SetCancel(p, 6, TRUE);
    return S_OK;
  }
  try {
    switch (id) {
    case DISPID_BEFORENAVIGATE2: {  // pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel
      BOOL cancel = FALSE;
      view->BeforeNavigate2(Object(p, 0), Text(p, 1), Number(p, 2), Text(p, 3), Text(p, 5), &cancel);
      SetCancel(p, 6, cancel);
      break;
    }
    case DISPID_NEWWINDOW3: view->NewWindow(Text(p, 4)); break;
    case DISPID_NAVIGATECOMPLETE2: view->NavigateComplete2(Object(p, 0), Text(p, 1)); break;
    case DISPID_DOCUMENTCOMPLETE: view->OnDocumentComplete(Text(p, 1)); break;
    case DISPID_NAVIGATEERROR: {  // pDisp, URL, Frame, StatusCode, Cancel
      BOOL cancel = FALSE;
      view->OnNavigateError(Text(p, 1), Text(p, 2), Number(p, 3), &cancel);
      SetCancel(p, 4, cancel);
      break;
    }
    case DISPID_DOWNLOADBEGIN: view->OnDownloadBegin(); break;
    case DISPID_DOWNLOADCOMPLETE: view->OnDownloadComplete(); break;
    case DISPID_TITLECHANGE: view->OnTitleChange(Text(p, 0)); break;
    default: return DISP_E_MEMBERNOTFOUND;
    }
  } catch (...) {
    // A navigation that could not be judged does not go on.
    if (id == DISPID_BEFORENAVIGATE2) SetCancel(p, 6, TRUE);
    OutputDebugStringA("CHtmlEventSink: an event handler threw\n");
  }
  return S_OK;
}
