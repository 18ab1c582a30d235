// Size probes of remote files over the socket client.
#pragma once

// The size of an http URL from the Content-Length of a 2xx answer, following up to 4
// redirects (5 requests in all). -1 when no size was obtained.
long long GetHttpFileSize(const char* url, int* stop);
// FTP sizes are not supported: connects to check the server, then -1 always.
long long GetFtpFileSize(const char* url, int* stop);
