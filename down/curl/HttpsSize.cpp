// The HEAD probes of https files.
#include "down/curl/HttpsSize.h"

#include <cstdio>

#include "down/curl/CurlCallbacks.h"
#include "down/curl/CurlGlobal.h"
#include "down/curl/SecureHandle.h"
#include "down/curl/SetupGate.h"

namespace {

const long kHttpOk = 200;

double ProbeHttpsSize(const char* url, curl_ssl_ctx_callback sslCtxFunction, bool printFailure,
                      int* stop, CURLSH* sessions) {
  if (!EnsureCurlGlobal()) return -1.0;
  CURL* handle = OpenSecureHandle(url, sslCtxFunction, sessions);
  if (!handle) return -1.0;
  curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
  curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, StopFlagCallback);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, stop);
  double size = -1.0;
  CURLcode rc = PerformWithSetupGate(handle, sslCtxFunction, stop);
  if (rc == CURLE_OK) {
    // Only a 200 describes the file itself: an error page's length is no file size.
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (status == kHttpOk && length >= 0) size = static_cast<double>(length);
  } else if (printFailure) {
    fprintf(stderr, "curl_easy_perform() failed:  %s\n", curl_easy_strerror(rc));
  }
  curl_easy_cleanup(handle);
  return size;
}

}  // namespace

double GetHttpsFileSize(const char* url, int* stop, CURLSH* sessions) {
  return ProbeHttpsSize(url, SslCtxFunctionQuiet, false, stop, sessions);
}

double QueryRemoteSize(const char* url, int* stop, CURLSH* sessions) {
  // Without a handle nothing was measured: a size of 0 would let an empty file pass as whole.
  return ProbeHttpsSize(url, SslCtxFunction, true, stop, sessions);
}
