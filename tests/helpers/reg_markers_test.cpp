// Registry markers in the maker's key: written only where the key exists, never created.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "helpers/RegMarkers.h"

namespace {

// This is the key under HKLM that every test deletes and some recreate.
const wchar_t kMakerKey[] = L"SOFTWARE\\Rororurov";

bool MakerKeyExists() {
  HKEY key;
  // Opening for reading fails when the key is absent, which is how absence is detected.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMakerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

struct Value {
  // The status stays -1 until a read has been tried.
  LONG status = -1;
  DWORD type = 0;
  std::vector<BYTE> data;
};

Value ReadValue(const wchar_t* name) {
  Value v;
  DWORD size = 0;
  // The first call asks only for the size. RRF_RT_ANY accepts any type and RRF_NOEXPAND keeps the
  // stored bytes unexpanded. On failure the data stays empty.
  v.status = RegGetValueW(HKEY_LOCAL_MACHINE, kMakerKey, name, RRF_RT_ANY | RRF_NOEXPAND, &v.type,
                          nullptr, &size);
  if (v.status != ERROR_SUCCESS) return v;
  v.data.resize(size);
  v.status = RegGetValueW(HKEY_LOCAL_MACHINE, kMakerKey, name, RRF_RT_ANY | RRF_NOEXPAND, &v.type,
                          v.data.data(), &size);
  return v;
}

// The tests delete the maker's key under HKLM: they run only in the test harness's own Wine
// prefix, never on a Windows machine (or in a Wine prefix) where the key may be real.
enum class Machine { kHarnessPrefix, kElsewhere, kHarnessMisplaced };

// Without RV_BUILD_DIR the result is kElsewhere. Under Wine with WINEPREFIX exactly RV_BUILD_DIR +
// "/wine" (for example /b and /b/wine) it is kHarnessPrefix. Under Wine with any other prefix it
// is kHarnessMisplaced. Off Wine it is kElsewhere.
Machine WhereAmI() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
  const char* build = std::getenv("RV_BUILD_DIR");
  const char* prefix = std::getenv("WINEPREFIX");
  if (!build) return Machine::kElsewhere;
  if (wine && prefix && std::string(prefix) == std::string(build) + "/wine") return Machine::kHarnessPrefix;
  return wine ? Machine::kHarnessMisplaced : Machine::kElsewhere;
}

// Every test starts without the maker's key and leaves none behind.
class RegMarkers : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP and FAIL both return from SetUp, so no case falls through. inPrefix_ then stays
    // false and TearDown deletes nothing.
    switch (WhereAmI()) {
      case Machine::kElsewhere:
        GTEST_SKIP() << "changes HKLM\\SOFTWARE\\Rororurov: runs only in the test harness's Wine prefix";
      case Machine::kHarnessMisplaced:
        FAIL() << "the harness runs the tests outside its own prefix (WINEPREFIX is not RV_BUILD_DIR/wine)";
      case Machine::kHarnessPrefix:
        break;
    }
    inPrefix_ = true;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, kMakerKey);
  }
  void TearDown() override {
    if (inPrefix_) RegDeleteTreeW(HKEY_LOCAL_MACHINE, kMakerKey);
  }
  // A failed ASSERT here ends only this helper; the calling test goes on.
  void CreateMakerKey() {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    RegCloseKey(key);
  }

 private:
  bool inPrefix_ = false;
};

}  // namespace

TEST_F(RegMarkers, WithoutTheMakersKeyNothingIsWritten) {
  // Both writers report ERROR_FILE_NOT_FOUND when the key is missing.
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, WriteRegInstallPath(L"D:\\Games\\Lumora\\"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, WriteRegLoginHandle(2006));
  EXPECT_FALSE(MakerKeyExists()) << "the key is opened, never created";
}

TEST_F(RegMarkers, InstallPathIsStoredAsAPaddedString) {
  CreateMakerKey();
  struct Case {
    const char* name;
    std::wstring path;
  } cases[] = {
      {"plain", L"D:\\Games\\Lumora\\"},
      {"chinese", L"E:\\\x6E38\x620F\\Lumora\\"},
      {"longest that fits", L"C:\\" + std::wstring(256, L'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ERROR_SUCCESS, WriteRegInstallPath(c.path.c_str()));
    Value v = ReadValue(L"Lumora");
    ASSERT_EQ(ERROR_SUCCESS, v.status);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), v.type);
    // The value is always 520 bytes, that is 260 wide characters: the path followed by zeros. The
    // longest case, 3 + 256 = 259 characters, leaves one zero.
    ASSERT_EQ(520u, v.data.size());
    std::wstring stored(reinterpret_cast<const wchar_t*>(v.data.data()), 260);
    EXPECT_EQ(c.path, stored.substr(0, c.path.size()));
    EXPECT_EQ(std::wstring(260 - c.path.size(), L'\0'), stored.substr(c.path.size()));
  }
}

TEST_F(RegMarkers, TooLongInstallPathIsRefused) {
  CreateMakerKey();
  // At 260 characters there is no room for the terminator, so the write is refused and no Lumora
  // value appears.
  std::wstring path = L"C:\\" + std::wstring(257, L'a');  // 260 characters
  EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, WriteRegInstallPath(path.c_str()));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadValue(L"Lumora").status);
}

TEST_F(RegMarkers, LoginHandleIsStoredAsADword) {
  CreateMakerKey();
  const DWORD handle = 1000;
  // 1000 * 2 + 6 = 2006, read back as a 4-byte REG_DWORD.
  EXPECT_EQ(ERROR_SUCCESS, WriteRegLoginHandle(handle * 2 + 6));
  Value v = ReadValue(L"VantelLoginHandle");
  ASSERT_EQ(ERROR_SUCCESS, v.status);
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), v.type);
  ASSERT_EQ(4u, v.data.size());
  DWORD stored;
  memcpy(&stored, v.data.data(), 4);
  EXPECT_EQ(2006u, stored);
}
