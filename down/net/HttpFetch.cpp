// The small-file fetch and the one-shot request, each on a connection of its own.
#include "down/net/HttpFetch.h"

#include <cstring>
#include <string>
#include <vector>

#include "down/DownGlobals.h"
#include "down/net/Connection.h"
#include "down/net/FileSize.h"
#include "down/net/Request.h"
#include "down/net/Response.h"
#include "down/net/Url.h"
#include "helpers/StringConv.h"

namespace {

// Redirects the fetch follows on its own; its size probe gave up after 4 already.
const int kMaxFetchRedirects = 5;

// Connects to the URL and sends the browser-like GET; reads the first answer bytes into head.
// False when the URL does not split, the connection fails or no HTTP answer came.
bool RequestHead(const std::string& url, int* stop, SOCKET* sock, char* head, int* headLength) {
  char host[2048];
  char path[2048];
  int port = 0;
  if (SplitHttpUrl(url.c_str(), host, &port, path) == -1) return false;
  if (ConnWithTime(sock, 8, 15, host, port, stop) != 0) return false;
  SendGetRequest(*sock, host, path, 0, 0);
  int n = recv(*sock, head, 1024, 0);
  if (n <= 0 || !ResponseIsHttp(head, n)) {
    closesocket(*sock);
    return false;
  }
  *headLength = n;
  return true;
}

}  // namespace

int HttpDownToBuffer(const wchar_t* url, char* buffer, int* length, int capacity) {
  if (!url || !buffer || !length) return 0;
  std::string narrowUrl = WStringToString(url);
  if (JudgeProtocol(narrowUrl.c_str()) != 1) return 0;

  int stop = 0;
  long long expected = GetHttpFileSize(narrowUrl.c_str(), &stop);
  // The body and its terminating zero must fit: the caller reads the buffer as text.
  if (expected < 0 || expected >= capacity) return 0;

  SOCKET sock = INVALID_SOCKET;
  char head[1024 + 512];
  int headLength = 0;
  if (!RequestHead(narrowUrl, &stop, &sock, head, &headLength)) return 0;
  for (int redirects = 0; ResponseStatus(head, headLength) == 301; ++redirects) {
    closesocket(sock);
    std::string location;
    if (redirects == kMaxFetchRedirects ||
        !ResponseHeader(head, headLength, "Location: ", 2048, &location) ||
        !RequestHead(location, &stop, &sock, head, &headLength)) {
      return 0;
    }
  }
  int status = ResponseStatus(head, headLength);
  if (status < 200 || status > 299) {
    closesocket(sock);
    return 0;
  }
  int bodyStart = ResponseHeadEnd(head, headLength);
  if (bodyStart < 0) {
    int more = recv(sock, head + headLength, 512, 0);
    if (more > 0) headLength += more;
    bodyStart = ResponseHeadEnd(head, headLength);
  }
  if (bodyStart < 0) {
    closesocket(sock);
    return 0;
  }

  int want = static_cast<int>(expected);
  std::vector<char> body(want + 1);
  int got = headLength - bodyStart < want ? headLength - bodyStart : want;
  memcpy(body.data(), head + bodyStart, got);
  while (got < want) {
    int n = recv(sock, body.data() + got, want - got, 0);  // the socket's 8 s time-out bounds it
    if (n <= 0) break;
    got += n;
  }
  if (got == want) {
    *length = want;
    memcpy(buffer, body.data(), want);
    buffer[want] = '\0';
  }
  closesocket(sock);
  return 1;
}

bool SendHttpRequest(const char* url, const char* extraHeader, void* /*reserved*/, int* stop,
                     int isGet, const char* body) {
  char host[2048];
  char path[2048];
  int port = 0;
  if (!url || SplitHttpUrl(url, host, &port, path) == -1) return false;
  SOCKET sock = 0;
  if (ConnectServer(&sock, host, port, stop) != 0) return true;
  // A server that accepts and never answers must not hold the reporting thread for ever.
  DWORD timeoutMs = DownScaledMs(10000);
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeoutMs),
             sizeof timeoutMs);
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs),
             sizeof timeoutMs);
  if (isGet) SendShortGetRequest(sock, host, path, 0, 0);
  else SendPostRequest(sock, host, path, body, extraHeader);
  closesocket(sock);
  return true;
}
