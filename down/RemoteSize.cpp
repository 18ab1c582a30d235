// Remote sizes of CRLF-separated URL lists, each line measured by its scheme.
#include "down/RemoteSize.h"

#include <cstring>
#include <string>

#include "down/DownGlobals.h"
#include "down/DownLog.h"
#include "down/curl/HttpsSize.h"
#include "down/net/FileSize.h"
#include "down/net/Url.h"

// Adds the probe's result as it is, so a failed probe returning -1 lowers the running total by
// one.
static long long LineSize(const std::string& line, long long total, int* stop) {
  if (line.size() >= 2048) return total - 1;  // does not fit the line buffer: a failed probe
  switch (JudgeProtocol(line.c_str())) {
    case 1:
      return total + GetHttpFileSize(line.c_str(), stop);
    case 2:
      return total + GetFtpFileSize(line.c_str(), stop);
    case 3:
      return static_cast<long long>(static_cast<double>(total) +
                                    GetHttpsFileSize(line.c_str(), stop));
    default:
      WriteLog("JudgeProtocol null\n");
      return total;
  }
}

// "a\r\nb\r\n" probes a and b, then stops at the trailing CRLF without probing an empty line. An
// empty string still probes one empty line.
long long GetRemoteSize(const char* urls, int* stop) {
  if (!g_bWsaInit || !urls) return -1;
  long long total = 0;
  const char* rest = urls;
  for (;;) {
    const char* end = strstr(rest, "\r\n");
    total = LineSize(end ? std::string(rest, end) : std::string(rest), total, stop);
    if (!end || end[2] == '\0') return total;
    rest = end + 2;
  }
}
