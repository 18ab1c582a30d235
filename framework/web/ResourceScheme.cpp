// The resource scheme's class factory (and its URL rules for urlmon) and its registration with
// the process's internet session.
#include "framework/web/ResourceScheme.h"

#include <urlmon.h>

#include <new>
#include <string>

#include "framework/web/ResourceProtocol.h"
#include "framework/web/SchemeUrl.h"

namespace {

// {1A0E23B9-EB05-4F74-9B9F-68569BCD17A7}: names the handler to urlmon; nothing registers it.
const CLSID kResourceSchemeClsid = {0x1a0e23b9, 0xeb05, 0x4f74, {0x9b, 0x9f, 0x68, 0x56, 0x9b, 0xcd, 0x17, 0xa7}};

// Makes a protocol object per binding. urlmon also asks it how the scheme's relative links
// combine (IInternetProtocolInfo); everything else is left to urlmon's defaults.
class CResourceSchemeFactory final : public IClassFactory, public IInternetProtocolInfo {
public:
  explicit CResourceSchemeFactory(const ResourceScheme& scheme) : m_scheme(scheme) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory)
      *out = static_cast<IClassFactory*>(this);
    else if (riid == IID_IInternetProtocolInfo)
      *out = static_cast<IInternetProtocolInfo*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // IClassFactory. urlmon first offers to aggregate the protocol, then takes it plain.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (riid == IID_IInternetProtocolInfo) return QueryInterface(riid, out);
    CResourceProtocol* protocol = new (std::nothrow) CResourceProtocol(m_scheme);
    if (!protocol) return E_OUTOFMEMORY;
    HRESULT hr = protocol->QueryInterface(riid, out);
    protocol->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

  // IInternetProtocolInfo
  STDMETHODIMP ParseUrl(LPCWSTR, PARSEACTION, DWORD, LPWSTR, DWORD, DWORD*, DWORD) override {
    return INET_E_DEFAULT_ACTION;
  }
  STDMETHODIMP CombineUrl(LPCWSTR base, LPCWSTR link, DWORD, LPWSTR result, DWORD capacity, DWORD* length,
                          DWORD) override {
    std::wstring combined;
    try {
      if (!CombineSchemeUrl(m_scheme, base, link, &combined)) return INET_E_DEFAULT_ACTION;
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    if (length) *length = static_cast<DWORD>(combined.size());
    if (!result || combined.size() >= capacity) return S_FALSE;  // the buffer is too small
    combined.copy(result, combined.size());
    result[combined.size()] = L'\0';
    return S_OK;
  }
  STDMETHODIMP CompareUrl(LPCWSTR, LPCWSTR, DWORD) override { return INET_E_DEFAULT_ACTION; }
  STDMETHODIMP QueryInfo(LPCWSTR, QUERYOPTION, DWORD, LPVOID, DWORD, DWORD*, DWORD) override {
    return INET_E_DEFAULT_ACTION;
  }

private:
  ~CResourceSchemeFactory() = default;
  LONG m_refs = 1;
  ResourceScheme m_scheme;
};

}  // namespace

bool RegisterResourceScheme(const ResourceScheme& scheme) {
  IInternetSession* session = nullptr;
  if (FAILED(CoInternetGetSession(0, &session, 0)) || !session) return false;
  bool registered = false;
  if (CResourceSchemeFactory* factory = new (std::nothrow) CResourceSchemeFactory(scheme)) {
    // The session keeps its own reference until the process ends.
    registered = SUCCEEDED(session->RegisterNameSpace(factory, kResourceSchemeClsid, scheme.scheme, 0, nullptr, 0));
    factory->Release();
  }
  session->Release();
  return registered;
}
