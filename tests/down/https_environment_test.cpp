// The engine's HTTPS transfers belong to an elevated installer: nothing in the user's environment
// or in a folder a user can create changes where they go, what OpenSSL is configured with, which
// processor features it uses, or which file receives their secrets. Each row starts a program of
// its own (https_environment_child) with the variables already in its environment, as Windows
// starts the installer: OpenSSL reads some of them before main.
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <openssl/crypto.h>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

namespace {

typedef std::vector<std::pair<std::string, std::string>> Variables;

// A configuration under which no protocol is left: a handshake made with it fails.
const char kNoProtocolConfig[] =
    "openssl_conf = rv\n[rv]\nssl_conf = rv_ssl\n[rv_ssl]\nsystem_default = rv_tls\n"
    "[rv_tls]\nMinProtocol = TLSv1.3\nMaxProtocol = TLSv1.2\n";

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

// OpenSSL's processor-feature vector as it reports it, without the environment's value that it
// appends for information (" env:...").
std::string FeatureVector(const std::string& settings) { return settings.substr(0, settings.find(" env:")); }

// The child's report, line by line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

// This program's environment with the variables added (each replacing one of the same name).
std::wstring EnvironmentWith(const Variables& variables) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* p = own; *p; p += wcslen(p) + 1) {
    std::wstring entry = p;
    bool replaced = false;
    for (const auto& v : variables)
      replaced = replaced || _wcsnicmp(entry.c_str(), StringToWString(v.first + "=").c_str(), v.first.size() + 1) == 0;
    if (!replaced) block += entry + L'\0';
  }
  FreeEnvironmentStringsW(own);
  for (const auto& v : variables) block += StringToWString(v.first + "=" + v.second) + L'\0';
  return block + L'\0';
}

// Runs https_environment_child (beside this program) with the variables in its environment;
// its exit code, or a message when it did not start or end.
std::string RunChild(const std::string& args, const Variables& variables) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring exe = self;
  exe = exe.substr(0, exe.find_last_of(L'\\') + 1) + L"https_environment_child.exe";
  std::wstring line = L"\"" + exe + L"\" " + StringToWString(args);
  std::wstring environment = EnvironmentWith(variables);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      &environment[0], nullptr, &si, &pi))
    return "not started, error " + std::to_string(GetLastError());
  CloseHandle(pi.hThread);
  DWORD code = 0;
  bool ended = WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0;
  if (ended) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return ended ? "exit " + std::to_string(code) : "did not end";
}

// Makes every level of a folder given with '/' or '\'; false when one cannot be made.
bool MakeFolder(std::string folder) {
  for (char& c : folder) {
    if (c == '/') c = '\\';
  }
  for (size_t at = folder.find('\\', 3); ; at = folder.find('\\', at + 1)) {
    std::string level = folder.substr(0, at);
    if (!CreateDirectoryA(level.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (at == std::string::npos) return true;
  }
}

TEST_F(HttpsTest, TheUsersEnvironmentChangesNothingOfATransfer) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  // This program started without the variable: its features are the processor's.
  ASSERT_EQ(0u, GetEnvironmentVariableA("OPENSSL_ia32cap", nullptr, 0));
  std::string processorFeatures = FeatureVector(OPENSSL_info(OPENSSL_INFO_CPU_SETTINGS));

  std::string config = Folder() + "\\openssl.cnf";
  ASSERT_TRUE(rvtest::WriteFileBytes(StringToWString(config), kNoProtocolConfig));
  // OpenSSL's compiled-in configuration folder: no one may be able to put a file there, not even
  // this test, which has every right under Wine. Where it can, the configuration goes there too.
  std::string compiledIn = OPENSSL_info(OPENSSL_INFO_CONFIG_DIR), planted = compiledIn + "/openssl.cnf";
  bool plantable = MakeFolder(compiledIn) && rvtest::WriteFileBytes(StringToWString(planted), kNoProtocolConfig);
  EXPECT_FALSE(plantable) << "a configuration could be planted in OpenSSL's folder " << compiledIn;

  std::string proxy = "http://127.0.0.1:" + std::to_string(ClosedPort());
  const struct {
    const char* name;
    Variables variables;
  } rows[] = {
      // Read by a constructor before main, were it read: every feature claimed, those the
      // processor lacks too (the first handshake would run their instructions).
      {"features", {{"OPENSSL_ia32cap", "0xffffffffffffffff:0xffffffffffffffff"}}},
      {"config", {{"OPENSSL_CONF", config}, {"SSLKEYLOGFILE", Folder() + "\\keys.log"}}},
      {"proxy", {{"https_proxy", proxy}, {"HTTPS_PROXY", proxy}, {"all_proxy", proxy}, {"ALL_PROXY", proxy}}},
      // Nothing named: OpenSSL would read the configuration of its compiled-in folder.
      {"folder", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string folder = Folder() + "\\" + row.name, report = folder + ".txt", file = std::string(row.name) + ".bin";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    std::string bytes = Serve(file, 300000);
    ASSERT_EQ("exit 0", RunChild(HttpsUrl(MirrorPort(), file) + " \"" + folder + "\" \"" + report + "\"",
                                 row.variables))
        << "the program ended abnormally (a crash on a processor feature it lacks?)";
    std::vector<std::string> lines = Lines(rvtest::ReadFileBytes(StringToWString(report)));
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("started 1", lines[0]);
    EXPECT_EQ(processorFeatures, FeatureVector(lines[1])) << "OpenSSL took its processor features from the environment";
    EXPECT_EQ("result 1", lines[2]) << "OpenSSL read a configuration, or the transfer went through the proxy";
    EXPECT_TRUE(SameBytes(bytes, rvtest::ReadFileBytes(StringToWString(folder + "\\" + file))));
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((Folder() + "\\keys.log").c_str()))
      << "the TLS secrets were written where the environment said";
  if (plantable) DeleteFileA(planted.c_str());
}

}  // namespace
