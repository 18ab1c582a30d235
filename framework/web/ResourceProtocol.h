// CResourceProtocol: one binding of a URL of a resource scheme: hands the resource's bytes, read
// in place from the executable's image, with their MIME type to urlmon.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <urlmon.h>

#include "framework/web/ResourceScheme.h"

// Start reports the type and all the bytes at once; Read hands them out and reports the result
// once the last byte has been read, so that the binding never ends with bytes still unread. A
// URL that names none of the scheme's files fails with INET_E_RESOURCE_NOT_FOUND. Made by the
// scheme's class factory; one binding uses it on one thread. No exception leaves it.
class CResourceProtocol final : public IInternetProtocol {
public:
  explicit CResourceProtocol(const ResourceScheme& scheme) : m_scheme(scheme) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IInternetProtocolRoot
  STDMETHODIMP Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo* bindInfo, DWORD flags,
                     HANDLE_PTR reserved) override;
  STDMETHODIMP Continue(PROTOCOLDATA*) override { return S_OK; }
  STDMETHODIMP Abort(HRESULT reason, DWORD) override;
  STDMETHODIMP Terminate(DWORD) override;
  STDMETHODIMP Suspend() override { return E_NOTIMPL; }
  STDMETHODIMP Resume() override { return E_NOTIMPL; }

  // IInternetProtocol
  STDMETHODIMP Read(void* buffer, ULONG size, ULONG* read) override;
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP LockRequest(DWORD) override { return S_OK; }
  STDMETHODIMP UnlockRequest() override { return S_OK; }

private:
  ~CResourceProtocol();
  // Reports the binding's result once; the sink is let go then.
  void Finish(HRESULT result);

  LONG m_refs = 1;
  IInternetProtocolSink* m_sink = nullptr;  // held from Start until the result is reported
  ResourceScheme m_scheme;
  const BYTE* m_data = nullptr;  // the resource in the image: valid while the process runs
  ULONG m_size = 0;
  ULONG m_read = 0;
};
