// Reading a URL through urlmon's asynchronous binding, and urlmon's combination of a link.
#include "url_fetch.h"

#include <urlmon.h>

#include <vector>

namespace rvtest {

namespace {

const DWORD kMaxUrl = 2084;  // urlmon's longest URL

// Collects what the binding reports. Heap-made and counted: urlmon may hold it past the call.
class Collector final : public IBindStatusCallback {
public:
  // Answers only for IUnknown and IBindStatusCallback, and adds a reference for the caller as COM
  // requires.
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
      *out = static_cast<IBindStatusCallback*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  // The object deletes itself when its last reference goes. The private destructor keeps it from
  // being deleted any other way.
  STDMETHODIMP_(ULONG) Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  STDMETHODIMP OnStartBinding(DWORD, IBinding*) override { return S_OK; }
  STDMETHODIMP GetPriority(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP OnLowResource(DWORD) override { return S_OK; }
  // Keeps only the MIME type report; all other progress is ignored.
  STDMETHODIMP OnProgress(ULONG, ULONG, ULONG status, LPCWSTR text) override {
    if (status == BINDSTATUS_MIMETYPEAVAILABLE && text) fetch.mime = text;
    return S_OK;
  }
  // Setting stopped ends FetchUrl's pump loop. The binding's final result replaces anything
  // recorded before it.
  STDMETHODIMP OnStopBinding(HRESULT result, LPCWSTR) override {
    fetch.result = result;
    stopped = true;
    return S_OK;
  }
  // As the page view binds: asynchronously, the data pulled from a stream.
  STDMETHODIMP GetBindInfo(DWORD* flags, BINDINFO* info) override {
    *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA;
    // cbSize is the caller's size of the structure, so only that many bytes are cleared, and the
    // size is then put back.
    DWORD size = info->cbSize;
    ZeroMemory(info, size);
    info->cbSize = size;
    return S_OK;
  }
  STDMETHODIMP OnDataAvailable(DWORD, DWORD, FORMATETC*, STGMEDIUM* medium) override {
    if (!medium || medium->tymed != TYMED_ISTREAM || !medium->pstm) return S_OK;
    // Small reads, so that a piece handed out twice or lost between them shows.
    char buffer[1000];
    ULONG read = 0;
    HRESULT hr;
    // Reads until the stream answers anything other than S_OK, or a read returns 0 bytes. Each
    // piece is appended as it arrives.
    do {
      read = 0;
      hr = medium->pstm->Read(buffer, sizeof buffer, &read);
      fetch.bytes.append(buffer, read);
    } while (hr == S_OK && read > 0);
    return S_OK;
  }
  STDMETHODIMP OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

  UrlFetch fetch;
  bool stopped = false;

private:
  ~Collector() = default;
  // Starts at 1, which is the reference FetchUrl holds and gives up at the end.
  LONG refs_ = 1;
};

}  // namespace

UrlFetch FetchUrl(const std::wstring& url, DWORD timeoutMs) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // kept: the thread may already use COM
  UrlFetch fetch;
  IMoniker* moniker = nullptr;
  // On failure the moniker's error becomes the result, and nothing else is created.
  if (FAILED(fetch.result = CreateURLMonikerEx(nullptr, url.c_str(), &moniker, URL_MK_UNIFORM))) return fetch;
  Collector* collector = new Collector;
  IBindCtx* context = nullptr;
  if (SUCCEEDED(fetch.result = CreateAsyncBindCtx(0, collector, nullptr, &context))) {
    IStream* stream = nullptr;
    // Any stream handed back at once is released, since the data arrives through OnDataAvailable.
    // A failure that came with no stop report is recorded as the binding's end, so the loop below
    // does not wait out the timeout.
    HRESULT bound = moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
    if (stream) stream->Release();
    if (FAILED(bound) && !collector->stopped) {
      collector->fetch.result = bound;
      collector->stopped = true;
    }
    DWORD start = GetTickCount();
    // The asynchronous callbacks arrive through this thread's messages. So messages are
    // dispatched, then the thread waits up to 10 ms for new input while the binding still runs.
    while (!collector->stopped && GetTickCount() - start < timeoutMs) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (!collector->stopped) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    // Past the timeout the result becomes E_ABORT, keeping the bytes and type gathered so far.
    fetch = collector->stopped ? collector->fetch : UrlFetch{E_ABORT, collector->fetch.bytes, collector->fetch.mime};
    context->Release();
  }
  // Drops FetchUrl's own reference; the object lives on while urlmon still holds one.
  collector->Release();
  moniker->Release();
  return fetch;
}

HRESULT CombineUrl(const std::wstring& base, const std::wstring& link, std::wstring* combined) {
  // Holds one character beyond kMaxUrl, zeroed from the start, while only kMaxUrl is passed as the
  // capacity.
  std::vector<wchar_t> buffer(kMaxUrl + 1, L'\0');
  DWORD length = 0;
  HRESULT hr = CoInternetCombineUrl(base.c_str(), link.c_str(), 0, buffer.data(), kMaxUrl, &length, 0);
  *combined = hr == S_OK ? std::wstring(buffer.data()) : std::wstring();
  return hr;
}

}  // namespace rvtest
