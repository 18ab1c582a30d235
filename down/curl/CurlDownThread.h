// The thread of one libcurl file transfer of a many-file download.
#pragma once
#include <curl/curl.h>

struct CurlTask;

// One file's transfer on the calling thread, which alone touches the task until it returns.
// Takes the remote size from dRemoteSize, measuring the file itself when that is negative (the
// listing's probe failed), resumes the temporary file from its length and clears bIncomplete
// only when the transfer ended without error and the temporary file's length equals the remote
// size. sessions: the call's TLS sessions (TlsSessions), or null.
void CurlDownThread(CurlTask* task, CURLSH* sessions);

// The file's 64-bit length, -1 when it cannot be opened for reading or is a link (its handle is
// confirmed to be the path).
long long GetLocalFileLength(const char* path);

// Turns on OpenSSL's read-ahead, with the transfers' buffer size, in a TLS context (an SSL_CTX):
// several records per socket receive, into a read buffer kept for the connection's life (not
// given back and allocated again at every receive). The benchmarks' minimal libcurl loop reads
// the same way.
void UseTlsReadAhead(void* sslCtx);
