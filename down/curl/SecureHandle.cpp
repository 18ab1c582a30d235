// Options shared by the size probes and the file transfers: verified HTTPS, bounded in time.
#include "down/curl/SecureHandle.h"

#include "down/DownGlobals.h"

namespace {

const DWORD kConnectTimeoutMs = 15000;
// Below 1 byte per second for this long a request is given up.
const DWORD kLowSpeedMs = 10000;

}  // namespace

long SecureConnectTimeoutMs() { return static_cast<long>(DownScaledMs(kConnectTimeoutMs)); }

CURL* OpenSecureHandle(const char* url, curl_ssl_ctx_callback sslCtxFunction, CURLSH* sessions) {
  CURL* handle = curl_easy_init();
  if (!handle) return nullptr;
  curl_easy_setopt(handle, CURLOPT_URL, url);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, sslCtxFunction);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
  // Only the TLS sessions are shared: the connections stay the request's own.
  if (sessions) curl_easy_setopt(handle, CURLOPT_SHARE, sessions);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, SecureConnectTimeoutMs());
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  DWORD lowSpeedSeconds = DownScaledMs(kLowSpeedMs) / 1000;
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                   static_cast<long>(lowSpeedSeconds ? lowSpeedSeconds : 1));
  return handle;
}

int StopFlagCallback(void* stopFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return stopFlag && ReadStopFlag(static_cast<int*>(stopFlag)) ? 1 : 0;
}
