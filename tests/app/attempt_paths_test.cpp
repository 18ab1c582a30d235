// The paths an attempt needs against the download engine's limit: install folders by length,
// part names by length, folders whose characters take two bytes in the ANSI code page, and
// folders whose text the ANSI code page cannot keep.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/AttemptPaths.h"
#include "app/PartList.h"

namespace {

// A folder on C: of exactly `length` characters, without a trailing backslash.
std::wstring FolderOf(size_t length, wchar_t fill = L'f') { return L"C:\\" + std::wstring(length - 3, fill); }

PartRecords Listed(const std::string& name) {
  PartRecords parts;
  EXPECT_EQ(PartListStatus::kOk, ParsePartListText(name + "[][1][1][1]\n", &parts));
  return parts;
}

// The longest path of an attempt is "<folder>\tmp_download\checkdownloadlist.dat.kv!": 39
// characters after the folder, so a folder of 220 fits the engine's 259 and one of 221 does not.
// 233 was the longest the status file's check alone let through.
TEST(AttemptPaths, InstallFolderByLength) {
  const struct {
    size_t length;
    bool fits;
  } cases[] = {{3, true}, {40, true}, {219, true}, {220, true}, {221, false}, {233, false}, {234, false}, {300, false}};
  for (const auto& c : cases) {
    std::wstring folder = FolderOf(c.length);
    EXPECT_EQ(c.fits, InstallFolderFits(folder, {})) << c.length;
    EXPECT_EQ(c.fits, InstallFolderFits(folder + L"\\", {})) << c.length << " with its backslash";
  }
  // Under the limit, the list's own file in "tmp_download" is the one that decides.
  std::wstring tmp = FolderOf(220) + L"\\tmp_download";
  EXPECT_TRUE(EnginePathFits(tmp, L"checkdownloadlist.dat"));
  EXPECT_FALSE(EnginePathFits(tmp + L"x", L"checkdownloadlist.dat"));
}

// A part file lies in the install folder: "<folder>\<name>.kv!" must fit, whatever the list's
// own file needs.
TEST(AttemptPaths, PartNamesByLengthInAFolder) {
  const struct {
    size_t folder;
    size_t name;
    bool fits;
  } cases[] = {{40, 214, true},  {40, 215, false}, {100, 154, true}, {100, 155, false},
               {200, 54, true},  {200, 55, false}, {220, 21, true},  {220, 34, true}, {220, 35, false}};
  for (const auto& c : cases) {
    std::string name = "data" + std::string(c.name - 4, 'n');
    PartRecords parts = Listed(name);
    std::wstring folder = FolderOf(c.folder);
    EXPECT_EQ(c.fits, PartFilesFit(parts, folder + L"\\")) << c.folder << " + " << c.name;
    EXPECT_EQ(c.fits, InstallFolderFits(folder, parts)) << c.folder << " + " << c.name;
  }
  // Names nobody fetches never become files: their length does not count.
  PartRecords other = Listed("readme" + std::string(240, 'r'));
  EXPECT_TRUE(PartFilesFit(other, FolderOf(200) + L"\\"));
  EXPECT_TRUE(InstallFolderFits(FolderOf(200), other));
}

// The engine counts bytes of the ANSI code page: a Chinese folder name takes two per character.
TEST(AttemptPaths, CountsTheBytesTheEngineSees) {
  if (GetACP() != 936) GTEST_SKIP() << "needs the Chinese ANSI code page (936) for two-byte characters";
  // 3 + 2 * 108 = 219 bytes: fits; 3 + 2 * 109 = 221 bytes: does not, though 112 characters would.
  EXPECT_TRUE(InstallFolderFits(L"C:\\" + std::wstring(108, L'\u6e38'), {}));
  EXPECT_FALSE(InstallFolderFits(L"C:\\" + std::wstring(109, L'\u6e38'), {}));
}

// The engine, the extraction and the deletion take the folder through the ANSI code page (936
// here), the shortcuts, the uninstall entry and Play through its wide text: both must name the
// same folder, else the attempt fails with "25" or the files land in another folder.
TEST(AttemptPaths, InstallFolderMustKeepItsNameInTheCodePage) {
  if (GetACP() != 936) GTEST_SKIP() << "the cases are those of the Chinese ANSI code page (936)";
  const struct {
    const char* name;
    std::wstring folder;
    bool nameable;
  } cases[] = {
      {"ascii", L"C:\\Games\\Lumora", true},
      {"chinese", L"D:\\\u6E38\u620F\\\u5362\u83AB\u62C9\\", true},
      // A GBK character of its own (A3 DC), not a look-alike of the backslash here.
      {"fullwidth reverse solidus", L"C:\\Games\uFF3Cx", true},
      {"korean", L"C:\\\uAC8C\uC784", false},
      {"thai", L"C:\\Games\\\u0E01", false},
      {"emoji", L"C:\\Games\\\U0001F3AE", false},
      {"lone surrogate", L"C:\\Games\\\xD83Cx", false},
      {"best-fit look-alike: superscript two becomes 2", L"C:\\Games\\Lumora\u00B2", false},
      {"second byte 0x5C", L"C:\\Games\\\u4E57", false},
      {"second byte 0x5C in a longer name", L"C:\\x\u5861y\\Lumora", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.nameable, InstallFolderNameable(c.folder));
    EXPECT_EQ(c.nameable, InstallFolderFits(c.folder, {}));
  }
}

}  // namespace
