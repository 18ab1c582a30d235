// The engine's HTTPS transfers belong to an elevated installer: nothing in the user's environment
// changes where they go, what OpenSSL is configured with, or which file receives their secrets.
// A program of its own: the variables must be set before libcurl and OpenSSL start.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

namespace {

// A loopback port with nothing listening on it.
int ClosedPort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  closesocket(s);
  return ntohs(a.sin_port);
}

TEST_F(HttpsTest, TheUsersEnvironmentChangesNothingOfATransfer) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  std::string keyLog = Folder() + "\\keys.log", config = Folder() + "\\openssl.cnf";
  // A configuration under which no protocol is left: a handshake made with it fails.
  rvtest::WriteFileBytes(StringToWString(config),
                         "openssl_conf = rv\n[rv]\nssl_conf = rv_ssl\n[rv_ssl]\nsystem_default = rv_tls\n"
                         "[rv_tls]\nMinProtocol = TLSv1.3\nMaxProtocol = TLSv1.2\n");
  std::string proxy = "http://127.0.0.1:" + std::to_string(ClosedPort());
  const struct { const char* name; std::string value; } variables[] = {
      {"SSLKEYLOGFILE", keyLog},  {"OPENSSL_CONF", config}, {"https_proxy", proxy},
      {"HTTPS_PROXY", proxy},     {"all_proxy", proxy},     {"ALL_PROXY", proxy},
  };
  // Into the C run-time's copy too, which OpenSSL reads: it made that copy at start.
  for (const auto& v : variables) ASSERT_EQ(0, _putenv((std::string(v.name) + "=" + v.value).c_str())) << v.name;

  std::string bytes = Serve("env.bin", 300000);
  EXPECT_EQ(1, Down(HttpsUrl(MirrorPort(), "env.bin") + "\r\n")) << "the transfer went through the proxy, "
                                                                   "or OpenSSL read the configuration";
  EXPECT_TRUE(SameBytes(bytes, Target("env.bin")));
  EXPECT_FALSE(TargetExists("keys.log")) << "the TLS secrets were written where the environment said";
}

}  // namespace
