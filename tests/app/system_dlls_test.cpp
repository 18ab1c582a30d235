// The system DLLs that the product delay-loads, linked as the product links them: every function
// works when called through its ordinary declaration (with dllimport or without), and each DLL
// comes from System32, also when a DLL of its name lies beside the program and Wine looks there
// first (as Windows does for a DLL that is not one of its known DLLs).
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>
#include <dbghelp.h>
#include <iphlpapi.h>
#include <mmsystem.h>
#include <urlmon.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/SystemDllSearch.h"
#include "native_first.h"
#include "test_paths.h"

namespace {

const std::vector<std::wstring> kDelayed = {L"bcrypt", L"crypt32", L"dbghelp", L"iphlpapi", L"urlmon", L"winmm"};

void CALLBACK Tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

// The child: one call into each DLL, then where each came from, in report.txt beside it (with
// the calls that failed). Its exit code is the number of failures.
int ChildCalls() {
  int failed = 0;
  std::wstring report;
  auto check = [&](bool ok, const wchar_t* call) {
    failed += !ok;
    if (!ok) report += std::wstring(L"failed: ") + call + L"\r\n";
  };
  MMRESULT timer = timeSetEvent(50, 10, Tick, 0, TIME_PERIODIC);
  check(timer != 0, L"timeSetEvent");
  if (timer) timeKillEvent(timer);
  HANDLE dump = CreateFileW(L"child.dmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  check(MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), dump, MiniDumpNormal, nullptr, nullptr,
                          nullptr) != FALSE,
        L"MiniDumpWriteDump");
  CloseHandle(dump);
  ULONG size = 0;
  check(GetAdaptersInfo(nullptr, &size) == ERROR_BUFFER_OVERFLOW, L"GetAdaptersInfo");
  unsigned char random[16] = {};
  check(BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0, L"BCryptGenRandom");
  HCERTSTORE store = CertOpenSystemStoreA(0, "ROOT");
  check(store != nullptr, L"CertOpenSystemStoreA");
  if (store) CertCloseStore(store, 0);
  IInternetSession* session = nullptr;
  check(SUCCEEDED(CoInternetGetSession(0, &session, 0)), L"CoInternetGetSession");
  if (session) session->Release();

  wchar_t system[MAX_PATH] = L"";
  GetSystemDirectoryW(system, MAX_PATH);
  for (const std::wstring& dll : kDelayed) {
    wchar_t path[MAX_PATH] = L"";
    HMODULE module = GetModuleHandleW((dll + L".dll").c_str());
    if (module) GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring expected = std::wstring(system) + L"\\" + dll + L".dll";
    check(_wcsicmp(path, expected.c_str()) == 0, (dll + L" from System32").c_str());
    report += dll + L" " + path + L"\r\n";
  }
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  folder.resize(folder.find_last_of(L'\\'));
  rvtest::WriteFileBytes(folder + L"\\report.txt", std::string(report.begin(), report.end()));
  return failed;
}

TEST(SystemDlls, EachComesFromSystem32AndEachFunctionWorks) {
  std::wstring folder = rvtest::FreshDir("child");
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring child = folder + L"\\dll_user.exe";
  ASSERT_TRUE(CopyFileW(self, child.c_str(), FALSE));
  for (const std::wstring& dll : kDelayed)
    ASSERT_TRUE(CopyFileW(rvtest::WinPath(RV_PLANTED_DLL).c_str(), (folder + L"\\" + dll + L".dll").c_str(), FALSE));
  rvtest::NativeFirst order(child, kDelayed);

  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  std::wstring line = L"\"" + child + L"\" child";
  ASSERT_TRUE(CreateProcessW(child.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi));
  DWORD code = STILL_ACTIVE;
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(0u, code) << "failed calls or DLLs from elsewhere; where each came from:\n"
                      << rvtest::ReadFileBytes(folder + L"\\report.txt");
  for (const std::wstring& dll : kDelayed)
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"\\" + dll + L".dll.loaded").c_str()))
        << "the " << std::string(dll.begin(), dll.end()) << ".dll beside it was loaded";
}

}  // namespace

int main(int argc, char** argv) {
  RestrictDllSearchToSystem32();  // as the product's start does
  if (argc > 1 && std::strcmp(argv[1], "child") == 0) return ChildCalls();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
