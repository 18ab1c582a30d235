// CHtmlEventSink: receives the WebBrowser's DWebBrowserEvents2 and hands them to the view;
// it cancels every new window itself.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <oaidl.h>

class CHtmlView;

class CHtmlEventSink final : public IDispatch {
public:
  explicit CHtmlEventSink(CHtmlView* view) : m_view(view) {}
  void Detach() { m_view = nullptr; }

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Arguments arrive last first in rgvarg; strings and flags may come by reference.
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO*, UINT*) override;

private:
  ~CHtmlEventSink() = default;
  LONG m_refs = 1;
  CHtmlView* m_view;
};
