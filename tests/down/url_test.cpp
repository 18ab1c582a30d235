// URL schemes, splitting and the text and byte searches of the socket client.
#include <gtest/gtest.h>

#include <string>

#include "down/net/Url.h"

TEST(JudgeProtocol, SchemesInEitherCaseWithExactSeparator) {
  struct Case { const char* url; int want; } cases[] = {
      {"HTTP://a/b", 1}, {"hTtP://a/b", 1}, {"https://a/b", 3}, {"HTTPS://a/b", 3},
      {"FTP://a/b", 2},  {"ftp://a", 2},    {"http:/a", 0},     {"", 0},
      {"http:\\\\a/b", 0}, {"file://a/b", 0}, {"htt", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, JudgeProtocol(c.url)) << c.url;
  EXPECT_EQ(0, JudgeProtocol(nullptr));
}

TEST(SplitHttpUrl, HostPortAndPath) {
  struct Case { const char* url; const char* host; int port; const char* path; } cases[] = {
      {"http://host:8080/a/b", "host", 8080, "/a/b"},
      {"http://host/", "host", 80, "/"},
      {"http://host:/a", "host", 0, "/a"},
      {"http://host:12x/a", "host", 12, "/a"},
      {"https://host/a", "", 80, "/host/a"},  // the scheme is skipped by length
  };
  for (const Case& c : cases) {
    char host[1024] = "unset";
    char path[1024] = "unset";
    int port = -5;
    EXPECT_EQ(1, SplitHttpUrl(c.url, host, &port, path)) << c.url;
    EXPECT_STREQ(c.host, host) << c.url;
    EXPECT_EQ(c.port, port) << c.url;
    EXPECT_STREQ(c.path, path) << c.url;
  }
}

TEST(SplitHttpUrl, RefusesWhatDoesNotFitAndLeavesOutputsAlone) {
  std::string longPath = "http://h/" + std::string(2030, 'p');
  std::string hugeUrl = "http://h/" + std::string(3000, 'p');
  const std::string cases[] = {
      "http://host",             // no slash after the host
      "http:/",                  // shorter than the scheme
      "http://host:12345678/a",  // port text of 8 characters
      hugeUrl,                   // 2048 characters or more
      longPath,                  // fits the URL, not the caller's 1024-byte path buffer
      "http://" + std::string(1100, 'h') + "/a",  // host too long for its buffer
  };
  for (const std::string& url : cases) {
    char host[1024] = "unset";
    char path[1024] = "unset";
    int port = -5;
    EXPECT_EQ(-1, SplitHttpUrl(url.c_str(), host, &port, path)) << url.substr(0, 40);
    EXPECT_EQ(-5, port);
    EXPECT_STREQ("unset", path);
  }
  char host[2048], path[2048];
  int port = 0;
  EXPECT_EQ(1, SplitHttpUrl(longPath.c_str(), host, &port, path));  // the 2048-byte buffers take it
}

TEST(SplitFtpUrl, CredentialsPortsAndDefaults) {
  struct Case {
    const char* url; const char* host; int port; const char* path; const char* user;
    const char* password;
  } cases[] = {
      {"ftp://host/f", "host", 21, "/f", "anonymous", kFtpDefaultPassword},
      {"ftp://u:p@h:2121/f", "h", 2121, "/f", "u", "p"},
      {"ftp://u@h/f", "h", 21, "/f", "u", kFtpDefaultPassword},
  };
  for (const Case& c : cases) {
    char host[1024], path[1024], user[260], password[260];
    int port = 0;
    ASSERT_EQ(0, SplitFtpUrl(c.url, host, &port, path, user, password)) << c.url;
    EXPECT_STREQ(c.host, host);
    EXPECT_EQ(c.port, port);
    EXPECT_STREQ(c.path, path);
    EXPECT_STREQ(c.user, user);
    EXPECT_STREQ(c.password, password);
  }
  EXPECT_EQ(7u, strlen(kFtpDefaultPassword));
  EXPECT_EQ('@', kFtpDefaultPassword[6]);
  char host[1024], path[1024], user[260], password[260];
  int port = 0;
  EXPECT_EQ(-1, SplitFtpUrl("ftp://host", host, &port, path, user, password));
  std::string longUser = "ftp://" + std::string(300, 'u') + "@h/f";
  EXPECT_EQ(-1, SplitFtpUrl(longUser.c_str(), host, &port, path, user, password));
  std::string tooLong = "ftp://h/" + std::string(1020, 'f');
  EXPECT_EQ(-1, SplitFtpUrl(tooLong.c_str(), host, &port, path, user, password));
}

TEST(Search, FirstLastAndBytes) {
  EXPECT_EQ(1, StrFindLast("aaa", "aa"));  // overlapping hits count
  EXPECT_EQ(0, StrFind("aaa", "aa"));
  EXPECT_EQ(3, StrFindLast("a/b/c", "/"));
  EXPECT_EQ(-1, StrFind("abc", "x"));
  EXPECT_EQ(-1, StrFindLast("abc", "x"));
  EXPECT_EQ(-1, StrFindLast("abc", ""));

  const char data[] = {'x', '\0', 'H', 'T', 'T', 'P', '/', '1'};
  EXPECT_EQ(2, MemFind(data, "HTTP/", sizeof data));  // past a zero byte
  EXPECT_EQ(-1, MemFind(data, "HTTP/", 6));           // the needle must lie within n bytes
  EXPECT_EQ(-1, MemFind("ab", "abc", 2));             // n smaller than the needle
  EXPECT_EQ(-1, MemFind("abc", "", 3));               // an empty needle is never found
}
