// Request texts of the socket client, byte for byte as servers and proxies have always seen them.
#include "down/net/Request.h"

#include <cstring>
#include <string>

namespace {

// The header texts carry no line ends of their own; each use appends CR LF.
const char kBrowserAccept[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/xaml+xml, "
    "application/vnd.ms-xpsdocument, application/x-ms-xbap, application/x-ms-application, "
    "application/x-silverlight, application/x-shockwave-flash, application/msword, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, */*";
const char kBrowserAgent[] =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Mozilla/4.0 (compatible; "
    "MSIE 6.0; Windows NT 5.1; SV1) ; .NET CLR 2.0.50727; .NET CLR 3.0.04506.30; .NET CLR "
    "3.0.04506.648; .NET CLR 1.1.4322; CIBA)";
// Cut short, parenthesis open, as the short GET has always sent it.
const char kShortAgent[] =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1; Mozilla/4.0";

// Range ends are inclusive: offset 100 with length 50 gives "Range: bytes=100-149".
std::string RangeLine(long long first, long long last) {
  return "Range: bytes=" + std::to_string(first) + "-" + std::to_string(last) + "\r\n";
}

// A single send of the whole text; its result is not examined.
void SendAll(SOCKET sock, const std::string& request) {
  send(sock, request.data(), static_cast<int>(request.size()), 0);
}

}  // namespace

int SendGetRequest(SOCKET sock, const char* host, const char* path, long long offset,
                   long long length) {
  // Header order is fixed: request line, accept lines, optional range, agent, host, connection,
  // then the blank line ending the head.
  std::string request = std::string("GET ") + path + " HTTP/1.1\r\n";
  request += std::string(kBrowserAccept) + "\r\n";
  request += "Accept-Language: zh-cn\r\n";
  if (length != 0) request += RangeLine(offset, offset + length - 1);
  request += std::string(kBrowserAgent) + "\r\n";
  request += std::string("Host: ") + host + "\r\n";
  request += "Connection: Keep-Alive\r\n\r\n";
  // A request of 10240 bytes or more, which a long path or host can produce, is not sent, and the
  // function still returns 0.
  if (request.size() < 10240) SendAll(sock, request);  // the request buffer's bound
  return 0;
}

void SendShortGetRequest(SOCKET sock, const char* host, const char* path, long long offset,
                         int length) {
  std::string request = std::string("GET ") + path + " HTTP/1.1\r\n";
  request += "Accept: */*\r\n";
  request += "Accept-Language: zh-cn\r\n";
  // -1 asks for the whole entity from byte 0, but still as a range request.
  if (length == -1) request += "Range: bytes=0-\r\n";
  else if (length != 0) request += RangeLine(offset, offset + static_cast<long long>(length) - 1);
  request += std::string(kShortAgent) + "\r\n";
  request += std::string("Host: ") + host + "\r\n";
  request += "Connection: Keep-Alive\r\n";
  request += "\r\n\r\n";
  if (request.size() < 4096) SendAll(sock, request);
}

int SendPostRequest(SOCKET sock, const char* host, const char* path, const char* body,
                    const char* extraHeader) {
  // The body is counted up to its first zero byte, so Content-Length and the appended bytes always
  // agree.
  size_t bodyLength = body ? strlen(body) : 0;
  std::string request = std::string("POST ") + path + " HTTP/1.1\r\n";
  request += extraHeader ? extraHeader : "";
  request += "Accept: */*\r\n";
  request += "Content-Type: application/json;charset=utf-8\r\n";
  request += std::string("Host: ") + host + "\r\n";
  request += "Connection: Keep-Alive\r\n";
  request += "Content-Length: " + std::to_string(bodyLength) + "\r\n\r\n";
  request.append(body ? body : "", bodyLength);
  // The limit counts the extra header and the fixed lines together with the body, so a body that
  // fits alone can still exceed it.
  if (request.size() > 4095) return -1;
  SendAll(sock, request);
  char answer[1024];
  // The answer is read only to wait for the server; its bytes and the count received are
  // discarded.
  recv(sock, answer, sizeof answer - 1, 0);
  return 1;
}
