// The libcurl easy handle every HTTPS request of the engine starts from.
#pragma once
#include <curl/curl.h>

// Redirects a request may follow, each to an https URL only.
const long kMaxRedirects = 5;

// A new easy handle for the URL, or null: https only, redirects followed only to https and at
// most kMaxRedirects times (so no redirect moves a request off the verified channel), peer and
// host verification on, the given SSL-context callback (it adds the embedded CA bundle), a fresh
// connection that is never reused, no signals; with sessions (a TlsSessions share, may be null)
// its TLS handshakes resume a session of the other requests of its call. Bounded in time: a connection must stand within
// a connect time-out, and a request that moves less than a byte per second for the low-speed
// time is given up (a server that accepts and never answers holds nobody for ever). The caller
// adds its own options (a transfer-info callback that sees its stop flag, at least) and cleans
// up.
CURL* OpenSecureHandle(const char* url, curl_ssl_ctx_callback sslCtxFunction,
                       CURLSH* sessions = nullptr);

// The connect time-out of those handles (15 s at the engine's time scale), in ms: from the
// start of a connection until its request is sent.
long SecureConnectTimeoutMs();

// A transfer-info callback for requests that report no progress: aborts once the stop flag
// given as its data (an int*) is raised.
int StopFlagCallback(void* stopFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
