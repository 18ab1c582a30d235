// A URL read through urlmon as the page view reads a page and the files it links: an
// asynchronous binding that pulls the bytes from a stream while the thread's messages are pumped.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

namespace rvtest {

struct UrlFetch {
  HRESULT result = E_FAIL;  // how the binding ended (or the bind call's own failure)
  std::string bytes;        // everything read
  std::wstring mime;        // the type reported, empty when none
};

// Binds the URL on this thread (COM is initialised for it as needed) until the binding stops,
// within the timeout (result E_ABORT then).
UrlFetch FetchUrl(const std::wstring& url, DWORD timeoutMs = 15000);
// The link resolved against base as urlmon combines them (CoInternetCombineUrl), with its result.
HRESULT CombineUrl(const std::wstring& base, const std::wstring& link, std::wstring* combined);

}  // namespace rvtest
