// libcurl callbacks of a file transfer: data to the temporary file, progress and stop, and the
// SSL-context callbacks that make a TLS context trust the embedded CA bundle.
#pragma once
#include <curl/curl.h>

struct CurlTask;

// Appends the data to the task's temporary file (opened at the first data and written from its
// end then, the length counted in llFileBytes). Returns the item count when all were written and
// the file stays within the remote size; anything else ends the transfer with a write error.
size_t CurlWriteCallback(char* data, size_t size, size_t count, void* task);
// Tracks llCurrent and the speed, sends WM_DOWN_PROGRESS samples to the task's window and aborts
// the transfer (non-zero) when the stop flag is raised.
int CurlProgressCallback(void* task, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                         curl_off_t ulNow);
// Sends one WM_DOWN_PROGRESS sample of the task to its window, when it has one, and notes its
// byte count as reported.
void SendCurlProgress(CurlTask* task);

// Add the CA bundle to the context's store; SslCtxFunction also prints why it failed. CURLE_FAILED_INIT without the bundle, CURLE_ABORTED_BY_CALLBACK when unusable.
CURLcode SslCtxFunction(CURL* handle, void* sslCtx, void* user);
CURLcode SslCtxFunctionQuiet(CURL* handle, void* sslCtx, void* user);
