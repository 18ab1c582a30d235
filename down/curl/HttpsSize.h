// Sizes of remote https files: HEAD requests through libcurl.
#pragma once
#include <curl/curl.h>

// Size of an https file from a HEAD request that must answer 200 (after at most a few https
// redirects); -1.0 when no size was obtained or the stop flag was raised, nothing printed.
// sessions: the TLS sessions of the caller's other requests (CURLOPT_SHARE), or null.
double GetHttpsFileSize(const char* url, int* stop, CURLSH* sessions = nullptr);
// The same probe for a transfer thread: -1.0 on failure (also without an easy handle), with the
// libcurl error printed to the standard error stream.
double QueryRemoteSize(const char* url, int* stop, CURLSH* sessions = nullptr);
