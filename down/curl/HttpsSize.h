// Sizes of remote https files: HEAD requests through libcurl.
#pragma once

// Size of an https file from a HEAD request that must answer 200 (after at most a few https
// redirects); -1.0 when no size was obtained or the stop flag was raised, nothing printed.
double GetHttpsFileSize(const char* url, int* stop);
// The same probe for a transfer thread: -1.0 on failure (also without an easy handle), with the
// libcurl error printed to the standard error stream.
double QueryRemoteSize(const char* url, int* stop);
