// Size probes: a GET whose answer head is read for Content-Length, then dropped.
#include "down/net/FileSize.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "down/DownLog.h"
#include "down/net/Connection.h"
#include "down/net/Request.h"
#include "down/net/Response.h"
#include "down/net/Url.h"

long long GetHttpFileSize(const char* url, int* stop) {
  // Longer URLs are refused before any connection is made. Redirect targets are bounded instead by
  // the 2048 limit passed to ResponseHeader.
  if (!url || strlen(url) >= 2048) {
    WriteLog("SplitUrl error\n");
    return -1;
  }
  std::string current = url;
  // Every pass counts as one of the five requests, not only redirects. A failed receive, a
  // non-HTTP answer, a status other than 301 or 2xx, or a 2xx without Content-Length all retry the
  // same URL.
  for (int request = 0; request < 5; ++request) {
    char host[2048];
    char path[2048];
    int port = 0;
    if (SplitHttpUrl(current.c_str(), host, &port, path) == -1) {
      WriteLog("SplitUrl error\n");
      return -1;
    }
    SOCKET sock = INVALID_SOCKET;
    if (ConnWithTime(&sock, 10, 15, host, port, stop) != 0) {
      WriteLog("Http ConnWithTime error\n");
      return -1;
    }
    SendGetRequest(sock, host, path, 0, 0);
    // Only one receive of at most 1024 bytes is read, and the extra byte keeps the text
    // zero-terminated. The socket is closed at once, so the body is never downloaded.
    char answer[1025] = {};
    int n = recv(sock, answer, 1024, 0);
    closesocket(sock);

    if (n <= 0) {
      WriteLog("recv error\n");
      continue;
    }
    if (!ResponseIsHttp(answer, n)) {
      WriteLog("no http 1\n");
      continue;
    }
    int status = ResponseStatus(answer, n);
    if (status == 301) {
      WriteLog("Jmp\n");
      std::string location;
      if (!ResponseHeader(answer, n, "Location: ", 2048, &location)) WriteLog("no http 2\n");
      else current = location;
    } else if (status >= 200 && status <= 299) {
      std::string length;
      if (ResponseHeader(answer, n, "Content-Length: ", 64, &length)) {
        // A value with no leading digits gives 0, not -1.
        return _strtoi64(length.c_str(), nullptr, 10);
      }
      WriteLog("no http 4\n");
    }
  }
  WriteLog("no http 6\n");
  return -1;
}

long long GetFtpFileSize(const char* url, int* stop) {
  char host[1024];
  char path[1024];
  char user[260];
  char password[260];
  int port = 0;
  if (!url || SplitFtpUrl(url, host, &port, path, user, password) == -1) {
    WriteLog("SplitUrl error\n");
    return -1;
  }
  SOCKET sock = INVALID_SOCKET;
  // Only the connection is tried, with 3 attempts of 100 seconds each.
  if (ConnWithTime(&sock, 100, 3, host, port, stop) != 0) {
    WriteLog("Ftp ConnWithTime error\n");
    return -1;
  }
  closesocket(sock);
  return -1;
}
