// CResourceProtocol: a resource of the executable handed to urlmon from memory.
#include "framework/web/ResourceProtocol.h"

#include <cstring>

#include "framework/web/SchemeUrl.h"

namespace {

// The resource's bytes in the executable's image; false when it has none.
bool ResourceBytes(const SchemeFile& file, const BYTE** data, ULONG* size) {
  HMODULE self = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(file.id), file.type);
  HGLOBAL loaded = found ? LoadResource(self, found) : nullptr;
  *data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  *size = *data ? SizeofResource(self, found) : 0;
  return *data != nullptr;
}

}  // namespace

STDMETHODIMP CResourceProtocol::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IInternetProtocolRoot || riid == IID_IInternetProtocol) {
    *out = static_cast<IInternetProtocol*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

CResourceProtocol::~CResourceProtocol() {
  if (m_sink) m_sink->Release();
}

STDMETHODIMP_(ULONG) CResourceProtocol::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CResourceProtocol::Release() {
  LONG left = InterlockedDecrement(&m_refs);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP CResourceProtocol::Start(LPCWSTR url, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD flags,
                                      HANDLE_PTR) {
  const SchemeFile* file = FindSchemeFile(m_scheme, url);
  bool found = file && ResourceBytes(*file, &m_data, &m_size);
  // Asked only whether the URL is one this handler serves.
  if (flags & PI_PARSE_URL) return found ? S_OK : S_FALSE;
  if (!sink) return E_INVALIDARG;
  if (!found) return INET_E_RESOURCE_NOT_FOUND;
  if (m_sink) m_sink->Release();
  m_sink = sink;
  m_sink->AddRef();
  m_read = 0;
  // The type is ours to say: no sniffing of the bytes (a style sheet must stay "text/css").
  sink->ReportProgress(BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE, file->mime);
  sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, m_size,
                   m_size);
  if (m_size == 0) Finish(S_OK);  // nothing to read
  return S_OK;
}

STDMETHODIMP CResourceProtocol::Abort(HRESULT reason, DWORD) {
  Finish(reason);
  return S_OK;
}

STDMETHODIMP CResourceProtocol::Terminate(DWORD) {
  if (m_sink) m_sink->Release();
  m_sink = nullptr;
  return S_OK;
}

void CResourceProtocol::Finish(HRESULT result) {
  IInternetProtocolSink* sink = m_sink;
  if (!sink) return;
  m_sink = nullptr;
  sink->ReportResult(result, 0, nullptr);
  sink->Release();
}

STDMETHODIMP CResourceProtocol::Read(void* buffer, ULONG size, ULONG* read) {
  if (!buffer && size) return E_POINTER;
  ULONG count = m_size - m_read < size ? m_size - m_read : size;
  if (count) std::memcpy(buffer, m_data + m_read, count);
  m_read += count;
  if (read) *read = count;
  if (m_read < m_size) return S_OK;
  Finish(S_OK);
  return S_FALSE;  // nothing is left after this read
}
