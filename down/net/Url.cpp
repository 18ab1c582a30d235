// URL schemes, URL splitting and searches in texts and received bytes.
#include "down/net/Url.h"

#include <cctype>
#include <cstring>
#include <string>

const char kFtpDefaultPassword[] = "lumora@";

static bool SchemeIs(const char* url, const char* scheme) {
  size_t n = strlen(scheme);
  for (size_t i = 0; i < n; ++i) {
    if (!url[i] || tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  }
  return strncmp(url + n, "://", 3) == 0;
}

int JudgeProtocol(const char* url) {
  if (!url) return 0;
  if (SchemeIs(url, "http")) return 1;
  if (SchemeIs(url, "ftp")) return 2;
  if (SchemeIs(url, "https")) return 3;
  return 0;
}

// Copies the text with its terminating zero. False when out is null or the text plus its zero
// would not fit.
static bool CopyBounded(const std::string& text, char* out, size_t outSize) {
  if (!out || text.size() >= outSize) return false;
  memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

// Splits "host[:port]" into the host and the port's leading digits. False when the port text is
// longer than the 7 characters the client accepts.
static bool SplitPort(std::string& host, int* port) {
  // Only the first colon splits, so "host:80:81" gives port text "80:81" and port 80. A colon
  // followed by no digits gives port 0.
  size_t colon = host.find(':');
  if (colon == std::string::npos) return true;
  std::string portText = host.substr(colon + 1);
  host.resize(colon);
  if (portText.size() > 7) return false;
  int value = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  *port = value;
  return true;
}

int SplitHttpUrl(const char* url, char* host, size_t hostSize, int* port, char* path,
                 size_t pathSize) {
  if (!url || !port) return -1;
  size_t n = strlen(url);
  if (n >= 2048) return -1;
  std::string rest = n > 7 ? std::string(url + 7) : std::string();
  size_t slash = rest.find('/');
  // A URL with no slash after the host, even a bare host, is refused rather than given the path
  // "/".
  if (slash == std::string::npos) return -1;
  std::string hostText = rest.substr(0, slash);
  std::string pathText = rest.substr(slash);
  int portValue = 80;
  if (!SplitPort(hostText, &portValue)) return -1;
  // Every size is checked before anything is copied, so on -1 the output buffers and the port keep
  // their old contents.
  if (hostText.size() >= hostSize || pathText.size() >= pathSize) return -1;
  CopyBounded(hostText, host, hostSize);
  CopyBounded(pathText, path, pathSize);
  *port = portValue;
  return 1;
}

int SplitFtpUrl(const char* url, char* host, size_t hostSize, int* port, char* path,
                size_t pathSize, char* user, size_t userSize, char* password, size_t passwordSize) {
  if (!url || !port) return -1;
  size_t n = strlen(url);
  if (n >= 1024) return -1;
  std::string rest = n > 6 ? std::string(url + 6) : std::string();
  size_t slash = rest.find('/');
  if (slash == std::string::npos) return -1;
  std::string hostText = rest.substr(0, slash);
  std::string pathText = rest.substr(slash);
  std::string userText = "anonymous";
  std::string passwordText = kFtpDefaultPassword;
  // User info comes only from before the path's slash: "u:p@host" gives user "u" and password "p".
  // Without '@', the anonymous user and the default password are kept.
  size_t at = hostText.find('@');
  if (at != std::string::npos) {
    std::string userInfo = hostText.substr(0, at);
    hostText = hostText.substr(at + 1);
    size_t colon = userInfo.find(':');
    if (colon == std::string::npos) {
      userText = userInfo;
    } else {
      userText = userInfo.substr(0, colon);
      passwordText = userInfo.substr(colon + 1);
    }
  }
  int portValue = 21;
  if (!SplitPort(hostText, &portValue)) return -1;
  if (hostText.size() >= hostSize || pathText.size() >= pathSize || userText.size() >= userSize ||
      passwordText.size() >= passwordSize) {
    return -1;
  }
  CopyBounded(hostText, host, hostSize);
  CopyBounded(pathText, path, pathSize);
  CopyBounded(userText, user, userSize);
  CopyBounded(passwordText, password, passwordSize);
  *port = portValue;
  // Success is 0 here but 1 in SplitHttpUrl. Both fail with -1, the value callers compare against.
  return 0;
}

int StrFind(const char* text, const char* needle) {
  if (!text || !needle) return -1;
  const char* hit = strstr(text, needle);
  return hit ? static_cast<int>(hit - text) : -1;
}

// Each search restarts one character past the last hit, so overlapping hits count: "aa" in "aaa"
// gives 1.
int StrFindLast(const char* text, const char* needle) {
  if (!needle || !*needle) return -1;
  int last = StrFind(text, needle);
  if (last < 0) return -1;
  for (;;) {
    int next = StrFind(text + last + 1, needle);
    if (next < 0) return last;
    last += 1 + next;
  }
}

// Unlike StrFind, this searches all n bytes, zero bytes included. An empty needle, or n shorter
// than the needle, gives -1.
int MemFind(const char* data, const char* needle, int n) {
  if (!data || !needle) return -1;
  int m = static_cast<int>(strlen(needle));
  if (m == 0) return -1;
  for (int i = 0; i + m <= n; ++i) {
    if (memcmp(data + i, needle, m) == 0) return i;
  }
  return -1;
}
