// The size of a remote file by its URL's scheme, for both download objects.
#pragma once

// Sums the sizes of the CRLF-separated URLs (the engine passes one at a time): http through
// the socket client's size probe, ftp (always -1) likewise, https through libcurl's HEAD probe;
// another scheme logs
// "JudgeProtocol null\n" and adds nothing. A line of 2048 characters or more counts as a
// failed probe (-1). -1 at once when Winsock did not start. The stop flag goes to the probes.
long long GetRemoteSize(const char* urls, int* stop);
