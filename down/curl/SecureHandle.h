// The libcurl easy handle every HTTPS request of the engine starts from.
#pragma once
#include <curl/curl.h>

// Redirects a request may follow, each to an https URL only.
const long kMaxRedirects = 5;

// A new easy handle for the URL, or null: https only, redirects followed only to https and at
// most kMaxRedirects times (so no redirect moves a request off the verified channel), peer and
// host verification on, the given SSL-context callback (it adds the embedded CA bundle), a fresh
// connection that is never reused, no signals. The caller adds its own options and cleans up.
CURL* OpenSecureHandle(const char* url, curl_ssl_ctx_callback sslCtxFunction);
