// The WebBrowser control's events played to a sink (see browser_events.h).
#include "browser_events.h"

#include <exdispid.h>
#include <gtest/gtest.h>

namespace rvtest {

namespace {

// Stands for a frame's browser as a separate COM object: every Invoke answers
// DISP_E_MEMBERNOTFOUND, so a sink can only compare it by identity. It starts with one reference
// for its creator and deletes itself when Release brings the count to zero.
class FrameBrowser final : public IDispatch {
public:
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    // Only IUnknown and IDispatch are answered, and *out is cleared first, so a refused interface
    // leaves the caller holding null.
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

private:
  ULONG m_refs = 1;
};

// The arguments go positional only, with no named ones, and the sink must accept them with S_OK.
void Fire(IDispatch* sink, DISPID id, VARIANT* args, UINT count) {
  DISPPARAMS p = {args, nullptr, count, 0};
  EXPECT_EQ(S_OK, sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr));
}

// The URL as a variant by reference, as the control passes it; freed by the caller.
void UrlByReference(const wchar_t* url, VARIANT* text, VARIANT* reference) {
  VariantInit(text);
  V_VT(text) = VT_BSTR;
  V_BSTR(text) = SysAllocString(url);
  V_VT(reference) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(reference) = text;
}

}  // namespace

// The args array runs last parameter first: args[6] is pDisp, args[5] the URL, args[0] Cancel
// pointing at the local cancel. The sink's answer therefore lands in cancel. Flags,
// TargetFrameName, PostData and Headers stay VT_EMPTY. Only text is cleared afterwards, which
// frees the URL string and leaves frame's references untouched.
VARIANT_BOOL FireBeforeNavigate2(IDispatch* sink, IDispatch* frame, const wchar_t* url) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT text, args[7];
  for (VARIANT& v : args) VariantInit(&v);
  V_VT(&args[6]) = VT_DISPATCH;
  V_DISPATCH(&args[6]) = frame;
  UrlByReference(url, &text, &args[5]);
  V_VT(&args[0]) = VT_BYREF | VT_BOOL;
  V_BOOLREF(&args[0]) = &cancel;
  Fire(sink, DISPID_BEFORENAVIGATE2, args, 7);
  VariantClear(&text);
  return cancel;
}

// As with BeforeNavigate2 the order is reversed: args[1] is pDisp and args[0] the URL by
// reference.
void FireNavigateComplete2(IDispatch* sink, IDispatch* frame, const wchar_t* url) {
  VARIANT text, args[2];
  VariantInit(&args[1]);
  V_VT(&args[1]) = VT_DISPATCH;
  V_DISPATCH(&args[1]) = frame;
  UrlByReference(url, &text, &args[0]);
  Fire(sink, DISPID_NAVIGATECOMPLETE2, args, 2);
  VariantClear(&text);
}

VARIANT_BOOL FireNewWindow(IDispatch* sink, const wchar_t* url) {
  VARIANT_BOOL cancel = VARIANT_FALSE;
  IDispatch* window = nullptr;
  BSTR context = SysAllocString(L"https://portal.example/gamer/loader.shtml");
  BSTR address = SysAllocString(url ? url : L"");
  VARIANT args[5];
  for (VARIANT& v : args) VariantInit(&v);
  // ppDisp is always the highest slot. With a URL the count is 5: args[4] ppDisp, args[3] Cancel,
  // args[2] Flags, args[1] Context, args[0] URL. Without one it is 2: args[1] ppDisp, args[0]
  // Cancel.
  UINT count = url ? 5 : 2;
  VARIANT* first = &args[count - 1];
  V_VT(first) = VT_BYREF | VT_DISPATCH;
  V_DISPATCHREF(first) = &window;
  V_VT(first - 1) = VT_BYREF | VT_BOOL;
  V_BOOLREF(first - 1) = &cancel;
  if (url) {
    V_VT(&args[2]) = VT_I4;
    V_I4(&args[2]) = 0x6;  // NWMF_USERINITED | NWMF_FIRST: a click the user made
    V_VT(&args[1]) = VT_BSTR;
    V_BSTR(&args[1]) = context;
    V_VT(&args[0]) = VT_BSTR;
    V_BSTR(&args[0]) = address;
  }
  Fire(sink, url ? DISPID_NEWWINDOW3 : DISPID_NEWWINDOW2, args, count);
  // The sink must not hand back a window through ppDisp.
  EXPECT_EQ(nullptr, window);
  SysFreeString(context);
  SysFreeString(address);
  return cancel;
}

IDispatch* NewFrameBrowser() { return new FrameBrowser; }

// Returns "" when get_LocationURL fails or yields a null string.
std::wstring LocationOf(IWebBrowser2* browser) {
  BSTR url = nullptr;
  std::wstring location;
  if (SUCCEEDED(browser->get_LocationURL(&url)) && url) location = url;
  SysFreeString(url);
  return location;
}

}  // namespace rvtest
