// libcurl's global start-up once per process: curl_global_init and curl_global_cleanup are not
// thread-safe, and a clean-up under running transfers would tear their TLS down.
#include "down/curl/CurlGlobal.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>

#include <curl/curl.h>

#include "down/DownGlobals.h"
#include "down/curl/LibraryHeaps.h"

namespace {

void CleanupAtExit() {
  // A download call still running at exit keeps using TLS: then the process end frees it all.
  EnterCriticalSection(&g_csDownList);
  bool idle = g_DownList.empty();
  LeaveCriticalSection(&g_csDownList);
  if (idle) curl_global_cleanup();
}

}  // namespace

bool EnsureCurlGlobal() {
  // A function-local static: the compiler's guard makes concurrent first callers wait.
  static const bool started = [] {
    // Before OpenSSL's first allocation. A program that handed OpenSSL and libcurl its own
    // functions first keeps them (libcurl's start-up is counted, not repeated).
    UseLibraryHeapsForOpenSsl();
    if (StartCurlOnLibraryHeaps() != CURLE_OK) return false;
    atexit(CleanupAtExit);
    return true;
  }();
  return started;
}
