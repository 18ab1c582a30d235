// Parsing of HTTP answer heads as received, bounded to the bytes that actually arrived.
#include "down/net/Response.h"

#include <cstring>

#include "down/net/Url.h"

int ResponseStatus(const char* data, int n) {
  if (n < 12) return 0;
  int status = 0;
  for (int i = 9; i < 12; ++i) {
    if (data[i] < '0' || data[i] > '9') break;
    status = status * 10 + (data[i] - '0');
  }
  return status;
}

bool ResponseIsHttp(const char* data, int n) { return MemFind(data, "HTTP/", n) >= 0; }

bool ResponseHeader(const char* data, int n, const char* name, size_t maxLength,
                    std::string* value) {
  // The name is matched case-sensitively anywhere in the bytes, body included, and the first hit
  // is used.
  int at = MemFind(data, name, n);
  if (at < 0) return false;
  int start = at + static_cast<int>(strlen(name));
  int end = MemFind(data + start, "\r\n", n - start);
  if (end < 0 || static_cast<size_t>(end) >= maxLength) return false;
  value->assign(data + start, end);
  return true;
}

int ResponseHeadEnd(const char* data, int n) {
  // For "HTTP/1.1 200 OK\r\n\r\n" the CR LF CR LF starts at 15, so 19 is returned.
  int at = MemFind(data, "\r\n\r\n", n);
  return at < 0 ? -1 : at + 4;
}
