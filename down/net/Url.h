// URL schemes and splitting into host, port, path and FTP credentials; text and byte searches.
#pragma once
#include <cstddef>

// 1 http, 2 ftp, 3 https, 0 anything else (scheme letters in either case, "://" exact).
int JudgeProtocol(const char* url);

// Splits an http URL (the first 7 characters are skipped whatever they are) into host, port
// (80 by default) and path (from the first '/' after the host). 1 on success; -1 when no '/'
// follows the host or a part does not fit (URL of 2048+ characters, port text over 7
// characters, a part longer than its buffer). On -1, port and path are left untouched.
int SplitHttpUrl(const char* url, char* host, size_t hostSize, int* port, char* path,
                 size_t pathSize);
template <size_t H, size_t P>
int SplitHttpUrl(const char* url, char (&host)[H], int* port, char (&path)[P]) {
  return SplitHttpUrl(url, host, H, port, path, P);
}

// Splits an ftp URL ("ftp://[user[:password]@]host[:port]/path"); user "anonymous" and the
// default password when absent, port 21 by default. 0 on success, -1 as for SplitHttpUrl
// (URL of 1024+ characters).
int SplitFtpUrl(const char* url, char* host, size_t hostSize, int* port, char* path,
                size_t pathSize, char* user, size_t userSize, char* password, size_t passwordSize);
template <size_t H, size_t P, size_t U, size_t W>
int SplitFtpUrl(const char* url, char (&host)[H], int* port, char (&path)[P], char (&user)[U],
                char (&password)[W]) {
  return SplitFtpUrl(url, host, H, port, path, P, user, U, password, W);
}

// The password of an anonymous FTP login.
extern const char kFtpDefaultPassword[];

// Offset of the first / last (overlapping) occurrence of needle in text, -1 when absent.
int StrFind(const char* text, const char* needle);
int StrFindLast(const char* text, const char* needle);
// First offset of needle within the first n bytes of data (which may hold NULs), -1 if absent.
int MemFind(const char* data, const char* needle, int n);
