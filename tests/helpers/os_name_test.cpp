// Windows version names: the name table, and the real call under the versions Wine can pretend.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "child_process.h"
#include "helpers/OsName.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

// The facts are major, minor, platform, product type, processor architecture and a last flag. That
// flag is 1 only in the 5.2 server case expecting the R2 name. An empty expected name marks a
// version with no name: 3.51, 11.0 and the 4.0 non-NT case.
TEST(OsNameFromVersion, NamesEveryVersionOfTheTable) {
  const BYTE ws = VER_NT_WORKSTATION, srv = VER_NT_SERVER;
  const WORD x86 = PROCESSOR_ARCHITECTURE_INTEL, x64 = PROCESSOR_ARCHITECTURE_AMD64;
  const DWORD nt = VER_PLATFORM_WIN32_NT, win9x = VER_PLATFORM_WIN32_WINDOWS;
  struct Case {
    OsVersionFacts facts;
    const wchar_t* name;
  } cases[] = {
      {{4, 0, nt, ws, x86, 0}, L"Windows_Nt_4"},
      {{4, 0, win9x, ws, x86, 0}, L""},  // Windows 95
      {{4, 10, win9x, ws, x86, 0}, L"Windows_98"},
      {{4, 90, win9x, ws, x86, 0}, L"Windows_Me"},
      {{5, 0, nt, ws, x86, 0}, L"Windows_2000"},
      {{5, 1, nt, ws, x86, 0}, L"Windows_Xp"},
      {{5, 2, nt, ws, x64, 0}, L"Windows_XpProfessional_x64"},
      {{5, 2, nt, ws, x86, 0}, L"Windows_Server_2003"},
      {{5, 2, nt, srv, x64, 0}, L"Windows_Server_2003"},
      {{5, 2, nt, srv, x86, 1}, L"Windows_Server_2003_R2"},
      {{6, 0, nt, ws, x86, 0}, L"Windows_Vista"},
      {{6, 0, nt, srv, x86, 0}, L"Windows_Server_2008"},
      {{6, 1, nt, ws, x86, 0}, L"Windows_7"},
      {{6, 1, nt, srv, x64, 0}, L"Windows_Server_2008_R2"},
      {{6, 2, nt, ws, x86, 0}, L"Windows_8"},
      {{6, 2, nt, srv, x86, 0}, L"Windows_Server_2012"},
      {{6, 3, nt, ws, x86, 0}, L"Windows_8_1"},
      {{6, 3, nt, srv, x86, 0}, L"Windows_8_1"},
      {{10, 0, nt, ws, x86, 0}, L"Windows_10"},
      {{10, 0, nt, srv, x64, 0}, L"Windows_10"},
      {{3, 51, nt, ws, x86, 0}, L""},
      {{11, 0, nt, ws, x86, 0}, L""},
  };
  for (const auto& c : cases) {
    // The trace shows the version as "major.minor", for example "6.1".
    SCOPED_TRACE(std::to_string(c.facts.major) + "." + std::to_string(c.facts.minor));
    EXPECT_EQ(std::wstring(c.name), OsNameFromVersion(c.facts));
  }
}

// This passes only on a machine where GetOSName reports Windows 10.
TEST(GetOSName, ThisMachineIsWindows10) { EXPECT_EQ(L"Windows_10", GetOSName()); }

namespace {

// The version Wine reports to one program, set in the registry for the child program alone.
class WineVersionOfChild {
 public:
  // The Version value is stored under Wine's per-program key for helpers_child.exe, so only the
  // child sees the pretended version. Its byte size counts the terminating zero: "win7" takes (4 +
  // 1) * 2 = 10 bytes. Results of the registry calls are not checked.
  explicit WineVersionOfChild(const wchar_t* version) {
    RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key_, nullptr);
    RegSetValueExW(key_, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
  }
  // The handle is closed before the key is deleted. The next case then starts without a Version
  // value.
  ~WineVersionOfChild() {
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\helpers_child.exe";
  HKEY key_ = nullptr;
};

std::wstring ChildOsName(const wchar_t* mode) {
  std::wstring out = rvtest::FreshDir("os_name") + L"\\name.txt";
  // The output path is quoted so that a folder name with spaces reaches the child as one argument.
  // The child returns 0 on success and 2 when it cannot open the file.
  long code = helperstest::RunChild(std::wstring(mode) + L" \"" + out + L"\"");
  EXPECT_EQ(0, code);
  std::string utf8 = rvtest::ReadFileBytes(out);
  // Widening byte by byte is correct only because every expected name is ASCII.
  return std::wstring(utf8.begin(), utf8.end());  // the names are ASCII
}

}  // namespace

TEST(GetOSName, NamesTheVersionsWineCanReport) {
  // This test runs only where ntdll exports wine_get_version.
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr)
    GTEST_SKIP() << "pretending another Windows version needs Wine";
  // Without a compatibility manifest, the version query alone never reports more than 6.2.
  // Wine 8 swaps the product types of its "win7" and "win2008r2" settings: its "win2008r2"
  // reports a Windows 7 workstation, its "win7" a 2008 R2 server.
  struct Case {
    const wchar_t* wineVersion;
    const wchar_t* name;
    const wchar_t* nameByQueryAlone;
  } cases[] = {
      {L"winxp", L"Windows_Xp", L"Windows_Xp"},
      {L"win2003", L"Windows_Server_2003", L"Windows_Server_2003"},
      {L"vista", L"Windows_Vista", L"Windows_Vista"},
      {L"win2008", L"Windows_Server_2008", L"Windows_Server_2008"},
      {L"win2008r2", L"Windows_7", L"Windows_7"},
      {L"win7", L"Windows_Server_2008_R2", L"Windows_Server_2008_R2"},
      {L"win8", L"Windows_8", L"Windows_8"},
      {L"win81", L"Windows_8_1", L"Windows_8"},
      {L"win10", L"Windows_10", L"Windows_8"},
  };
  // Each case's registry value lives only for that iteration. The child runs twice per case: once
  // for the full name, once through GetOSNameWith(nullptr) for the name from the version query
  // alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(WStringToUtf8(c.wineVersion));
    WineVersionOfChild pretend(c.wineVersion);
    EXPECT_EQ(std::wstring(c.name), ChildOsName(L"osname"));
    EXPECT_EQ(std::wstring(c.nameByQueryAlone), ChildOsName(L"osname-query"));
  }
}
