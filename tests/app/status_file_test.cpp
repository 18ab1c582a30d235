// The status file: its skeleton, section writes and reads, and no file at all without a path.
#include <gtest/gtest.h>

#include "app/MainDlg.h"
#include "app/StatusFile.h"
#include "planted_links.h"
#include "test_paths.h"

namespace {

using Dlg = RavelinDownloaderDlg;

// The exact bytes CreateStatusFile is expected to write, compared byte for byte: eleven sections
// in this order, each with the same five keys ending in CRLF and followed by a blank line, and
// only Error adding ErrorType, ahead of the others.
const char kSkeleton[] =
    "[Downloaded]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Install]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Quit]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Play]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Init]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Pause]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Continue]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Finish]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[CheckStatus]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Decompress]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n"
    "[Error]\r\nErrorType=\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n\r\n";

// Each test gets a fresh folder named after the test, so no test sees another's downinfo.ini.
class StatusFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = rvtest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    path = dir + L"\\downinfo.ini";
    // The status functions take no path argument, so the tests aim them at a file through this
    // global.
    wcsncpy(g_szStatusFile, path.c_str(), 259);
  }
  // An empty first character is the no-path state; restoring it keeps a finished test's folder
  // from being the target of anything run afterwards.
  void TearDown() override { g_szStatusFile[0] = L'\0'; }
  static std::wstring Read(const wchar_t* section, const wchar_t* key, const std::wstring& file) {
    wchar_t value[256] = L"";
    GetPrivateProfileStringW(section, key, L"<none>", value, 256, file.c_str());
    return value;
  }
  std::wstring dir, path;
};

// A second creation over an existing file still reports success, but it leaves that file's bytes
// as they were.
TEST_F(StatusFileTest, CreatesElevenSectionsInOrderAndKeepsAnEarlierFile) {
  ASSERT_TRUE(Dlg::CreateStatusFile());
  EXPECT_EQ(kSkeleton, rvtest::ReadFileBytes(path));
  ASSERT_TRUE(rvtest::WriteFileBytes(path, "[Pause]\r\nVersion=9\r\n"));
  EXPECT_TRUE(Dlg::CreateStatusFile());
  EXPECT_EQ("[Pause]\r\nVersion=9\r\n", rvtest::ReadFileBytes(path));
}

// Creation makes no folders: with the parent missing it returns false.
TEST_F(StatusFileTest, CreationFailsInAMissingFolder) {
  std::wstring missing = dir + L"\\no such folder\\downinfo.ini";
  wcsncpy(g_szStatusFile, missing.c_str(), 259);
  EXPECT_FALSE(Dlg::CreateStatusFile());
}

TEST_F(StatusFileTest, WritesOneSectionInPlaceAndReadsItBack) {
  ASSERT_TRUE(Dlg::CreateStatusFile());
  // Type 6 is the sixth section, Pause; 37, 0 and 512 come back as "37%", "0%" and "512KB/S", and
  // the error type "33" is dropped because Pause has no ErrorType key.
  EXPECT_TRUE(Dlg::WriteStatusSection(6, L"1.0.3", 37, 0, 512, L"00:42:07", L"33"));
  std::string text = rvtest::ReadFileBytes(path);
  std::string expected = kSkeleton;
  // Only the Pause block of the skeleton is swapped, so every other section must stay empty.
  expected.replace(expected.find("[Pause]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n"),
                   strlen("[Pause]\r\nVersion=\r\nDownloaded=\r\nLumoraExtracted=\r\nAverageSpeed=\r\nTime=\r\n"),
                   "[Pause]\r\nVersion=1.0.3\r\nDownloaded=37%\r\nLumoraExtracted=0%\r\nAverageSpeed=512KB/S\r\nTime=00:42:07\r\n");
  // The profile functions may rewrite the file without its empty lines (Wine's do).
  auto lines = [](std::string t) {
    // Each pass removes one CRLF of a doubled pair, so "Time=\r\n\r\n[Install]" becomes
    // "Time=\r\n[Install]"; the search restarts from the beginning until no pair remains.
    for (size_t at; (at = t.find("\r\n\r\n")) != std::string::npos;) t.erase(at, 2);
    return t;
  };
  EXPECT_EQ(lines(expected), lines(text)) << "only the section Pause changes, no ErrorType is written";

  // error starts as "old" to show that reading a section other than Error leaves it untouched.
  CString version, downloaded, extracted, speed, time, error = L"old";
  EXPECT_TRUE(Dlg::ReadStatusSection(6, version, downloaded, extracted, speed, time, error));
  EXPECT_EQ(CString(L"1.0.3"), version);
  EXPECT_EQ(CString(L"37%"), downloaded);
  EXPECT_EQ(CString(L"0%"), extracted);
  EXPECT_EQ(CString(L"512KB/S"), speed);
  EXPECT_EQ(CString(L"00:42:07"), time);
  EXPECT_EQ(CString(L"old"), error) << "only the section Error has an error type";
}

TEST_F(StatusFileTest, ErrorSectionCarriesTheErrorType) {
  ASSERT_TRUE(Dlg::CreateStatusFile());
  // Type 17 is Error, the only section with ErrorType; the write of type 2 to Install with "99"
  // must not add that key there.
  Dlg::WriteStatusSection(17, L"2301", 5, 1, 0, L"00:00:09", L"33");
  Dlg::WriteStatusSection(2, L"2301", 5, 1, 0, L"00:00:09", L"99");
  EXPECT_EQ(L"33", Read(L"Error", L"ErrorType", path));
  EXPECT_EQ(L"5%", Read(L"Error", L"Downloaded", path));
  EXPECT_EQ(L"<none>", Read(L"Install", L"ErrorType", path));
  CString version, downloaded, extracted, speed, time, error;
  Dlg::ReadStatusSection(17, version, downloaded, extracted, speed, time, error);
  EXPECT_EQ(CString(L"33"), error);
  EXPECT_EQ(CString(L"1%"), extracted);
}

TEST_F(StatusFileTest, TypesWithoutSectionAndMissingFilesReadEmpty) {
  ASSERT_TRUE(Dlg::CreateStatusFile());
  Dlg::WriteStatusSection(6, L"1.0.3", 37, 0, 512, L"00:42:07", L"");
  // Types 11 and 16 have no section, and type 6 is read after its file is deleted; in every case
  // the five value outputs are cleared, not left as "x".
  struct { int type; bool deleteFirst; } cases[] = {{11, false}, {16, false}, {6, true}};
  for (const auto& c : cases) {
    if (c.deleteFirst) DeleteFileW(path.c_str());
    CString v = L"x", d = L"x", e = L"x", s = L"x", t = L"x", err = L"x";
    Dlg::ReadStatusSection(c.type, v, d, e, s, t, err);
    EXPECT_TRUE(v.IsEmpty() && d.IsEmpty() && e.IsEmpty() && s.IsEmpty() && t.IsEmpty()) << c.type;
  }
}

TEST_F(StatusFileTest, WithoutAPathNothingIsWrittenAnywhere) {
  g_szStatusFile[0] = L'\0';
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  std::wstring winIni = std::wstring(windows) + L"\\win.ini";
  // With no path, creation fails, yet the section write still reports success.
  EXPECT_FALSE(Dlg::CreateStatusFile());
  EXPECT_TRUE(Dlg::WriteStatusSection(3, L"1", 2, 3, 4, L"00:00:01", L""));
  // win.ini in the Windows folder is checked because a write that escaped with no path would be
  // looked for there; no Quit Version there means nothing landed.
  EXPECT_EQ(L"<none>", Read(L"Quit", L"Version", winIni));
  CString v = L"x", d, e, s, t, err;
  Dlg::ReadStatusSection(3, v, d, e, s, t, err);
  EXPECT_TRUE(v.IsEmpty());
}

// The status file is created and written through confirmed handles: a link planted as the file or
// as its folder is never written through, and its target stays as it was.
TEST_F(StatusFileTest, NeverWrittenThroughAPlantedLink) {
  // The planted tree holds links whose targets lie outside it; made() fails the test early where
  // links cannot be created.
  helperstest::PlantedLinks planted("status_links");
  ASSERT_TRUE(planted.made());
  const struct {
    const char* name;
    std::wstring path;  // below inside
  } rows[] = {
      {"the file a link", helperstest::PlantedLinks::kFile},
      {"its folder a link", std::wstring(helperstest::PlantedLinks::kUp) + L"\\downinfo.ini"},
      {"a link above its folder", std::wstring(helperstest::PlantedLinks::kUp) + L"\\tree\\downinfo.ini"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // At resolves each row's relative path inside the planted tree.
    wcsncpy(g_szStatusFile, planted.At(row.path).c_str(), 259);
    // The return values are not checked: whether the calls fail or succeed, only the untouched
    // targets matter.
    Dlg::CreateStatusFile();
    Dlg::WriteStatusSection(17, L"2301", 5, 1, 0, L"00:00:09", L"33");
    EXPECT_TRUE(planted.OutsideUntouched());
  }
}

}  // namespace
