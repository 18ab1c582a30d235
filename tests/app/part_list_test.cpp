// The part list: folder lines, entry fields and number rules, refusals, look-ups, name classes.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/PartList.h"
#include "app/PartNames.h"
#include "test_paths.h"

namespace {

PartRecords Parse(const std::string& text, PartListStatus expected = PartListStatus::kOk) {
  PartRecords out;
  EXPECT_EQ(expected, ParsePartListText(text, &out)) << text;
  return out;
}

// One entry line and the record it gives.
struct EntryCase {
  const char* line;
  const char* name;
  const char* info;
  double size;
  uint32_t hash;
  int32_t dir;
};

class PartListEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(PartListEntry, GivesItsFields) {
  const EntryCase& c = GetParam();
  PartRecords parts = Parse(c.line);
  ASSERT_EQ(1u, parts.size());
  EXPECT_EQ(c.name, parts[0].strName);
  EXPECT_EQ(c.info, parts[0].strInfo);
  EXPECT_EQ(c.size, parts[0].dSize);
  EXPECT_EQ(c.hash, parts[0].dwHash);
  EXPECT_EQ(c.dir, parts[0].nDir);
  EXPECT_EQ("", parts[0].strFolder);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PartListEntry,
    ::testing::Values(
        EntryCase{"lumora.7z[pack][1048576][1a2B3c4d][7]", "lumora.7z", "pack", 1048576, 0x1a2b3c4d, 7},
        EntryCase{"data1.pak [ info with blanks ][ 12 ][ 0xABCDEF01 ][ -3 ]", "data1.pak",
                  " info with blanks ", 12, 0xabcdef01, -3},
        EntryCase{"same[][5][0xabcdef01][1]", "same", "", 5, 0xABCDEF01, 1},
        EntryCase{"zero_fraction[][100.000][1][2]", "zero_fraction", "", 100, 1, 2},
        EntryCase{"exponent[][1.5e3][1][2]", "exponent", "", 1500, 1, 2},
        EntryCase{"all_bits[][1][ffffffff][2]", "all_bits", "", 1, 0xFFFFFFFF, 2},
        EntryCase{"too_big[][1][123456789abc][2]", "too_big", "", 1, 0xFFFFFFFF, 2},
        EntryCase{"no_digits[][abc][xyz][q]", "no_digits", "", 0, 0, 0},
        EntryCase{"stops_early[][12kb][12g4][5x]", "stops_early", "", 12, 0x12, 5},
        EntryCase{"fewer[a][1]", "fewer", "a", 1, 0, 0},
        EntryCase{"none[", "none", "", 0, 0, 0},
        EntryCase{"after[i][1][2][3] trailing [9]", "after", "i", 1, 2, 3},
        EntryCase{"bra]cket [i][1][2][3]", "bra]cket", "", 0, 1, 2},
        EntryCase{"  [i][1][2][3]", "", "i", 1, 2, 3},
        EntryCase{"\ttabbed\t[i][1][2][3]", "tabbed", "i", 1, 2, 3},
        EntryCase{"crlf[i][1][2][3]\r\n", "crlf", "i", 1, 2, 3}));

TEST(PartList, FolderLinesSetTheFolderByIndentation) {
  PartRecords parts = Parse(
      "top[][1][1][1]\n"
      "\\Game\n"
      " a.pak[][1][1][1]\n"
      " \\Sub [x][y]\n"
      "  b.pak[][1][1][1]\n"
      " c.pak[][1][1][1]\n"
      "\\Other\n"
      " d.pak[][1][1][1]\n"
      "e.pak[][1][1][1]\n");
  ASSERT_EQ(6u, parts.size());
  const char* folders[] = {"", "\\Game", "\\Game\\Sub [x][y]", "\\Game", "\\Other", ""};
  const char* names[] = {"top", "a.pak", "b.pak", "c.pak", "d.pak", "e.pak"};
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(folders[i], parts[i].strFolder) << i;
    EXPECT_EQ(names[i], parts[i].strName) << i;
  }
}

TEST(PartList, LinesThatGiveNoRecord) {
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("\\OnlyFolders\n \\Sub\n").empty());
  EXPECT_TRUE(Parse("[starts][1][2][3]\nno brackets at all\n").empty());
  // Blank lines are skipped and do not end the list.
  EXPECT_EQ(2u, Parse("a[][1][1][1]\n\n\r\n\nb[][1][1][1]").size());
}

TEST(PartList, TooLongLineOrFieldGivesNoRecordButTheRestIsRead) {
  std::string longLine = "long[" + std::string(10300, 'i') + "][1][2][3]\n";
  std::string longField = "field[][" + std::string(256, '1') + "][2][3]\n";
  std::string longName = std::string(256, 'n') + "[][1][2][3]\n";
  std::string fits = "fits[" + std::string(255, 'i') + "][1][2][3]\n";
  PartRecords parts = Parse(longLine + longField + longName + fits + "after[][1][2][3]\n");
  ASSERT_EQ(2u, parts.size());
  EXPECT_EQ("fits", parts[0].strName);
  EXPECT_EQ("after", parts[1].strName);
  // The line buffer holds 10,239 bytes of text; its CR LF does not count.
  for (size_t length : {10239u, 10240u}) {
    std::string line = "edge[][1][2][3]";
    line += std::string(length - line.size(), ' ');
    EXPECT_EQ(length == 10239 ? 1u : 0u, Parse(line + "\r\n").size()) << length;
  }
}

std::string PartLines(int count, const char* prefix) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(prefix) + std::to_string(i) + ".pak[][1][1][1]\n";
  return text;
}

TEST(PartList, MoreThan198PartFilesAreRefusedAsAWhole) {
  std::string others = "lumora.7z[][1][1][1]\nreadme.txt[][1][1][1]\n";
  EXPECT_EQ(200u, Parse(others + PartLines(100, "data") + PartLines(98, "c3")).size());
  PartRecords out(1);  // a refusal appends nothing to what is there
  EXPECT_EQ(PartListStatus::kTooManyParts,
            ParsePartListText(others + PartLines(100, "data") + PartLines(99, "c3"), &out));
  EXPECT_EQ(1u, out.size());
}

// A name that is fetched becomes a file in the install folder under the download engine's rule:
// one Windows cannot store as a plain file of that folder makes the whole list unusable. Other
// names are never files (the tree's own entries): they are listed as they are.
TEST(PartList, FetchedNamesFollowTheEnginesRule) {
  const struct {
    const char* name;
    bool usable;
  } cases[] = {
      // Climbing out, other folders, drives and streams.
      {"..\\..\\Windows\\system32\\evil.dll", false}, {"data\\..\\..\\evil.dll", false}, {"c3..\\x", false},
      {"data/../../x.pak", false}, {"data\\x.pak", false}, {"c3:stream", false}, {"C:\\x", false},
      {"..", false}, {".", false},
      // What Windows cannot store, or would store under another name.
      {"data*.pak", false}, {"data?.pak", false}, {"data|x", false}, {"data<x>", false}, {"data\"x", false},
      {"data\x01x", false}, {"data.pak.", false}, {"c3.", false}, {"CON", false}, {"nul.txt", false},
      {"com1", false}, {"LPT9.pak", false}, {"con .txt", false}, {"CONOUT$", false},
      // Dots inside a name climb nowhere: the engine fetches such a file, so the list takes it.
      {"data..pak", true}, {"c3..x", true}, {"data...", false},
      // Ordinary names.
      {"lumora.7z", true}, {"data0001.pak", true}, {"c3ui.pak", true}, {"data a.dat", true},
      {"console.txt", true}, {"com10", true}};
  for (const auto& c : cases) {
    std::string name = c.name;
    std::string text = "data0.pak[][1][1][1]\n" + name + "[][1][1][1]\ndata2.pak[][1][1][1]\n";
    bool fetched = ClassifyPartName(name) != PartClass::kOther;
    bool usable = c.usable || !fetched;
    PartRecords parts = Parse(text, usable ? PartListStatus::kOk : PartListStatus::kUnsafeName);
    EXPECT_EQ(usable ? 3u : 0u, parts.size()) << name;
  }
}

// One file of the folder per fetched name: a name listed again (in another folder, in other
// letters) keeps its first record, the one the look-ups give; the engine would refuse the second.
TEST(PartList, AFetchedNameListedAgainKeepsItsFirstRecord) {
  PartRecords parts = Parse(
      "data1.pak[a][10][A1][1]\n"
      "lumora.7z[][100][B1][2]\n"
      "\\sub\n"
      " data1.pak[b][20][A2][3]\n"
      " data1.PAK[c][30][A3][4]\n"
      " LUMORA.7z[][200][B2][5]\n"
      " readme.txt[][1][1][1]\n"
      "readme.txt[][2][2][2]\n"
      "c3x.pak[][5][C1][6]\n");
  ASSERT_EQ(6u, parts.size());
  EXPECT_EQ("data1.pak", parts[0].strName);
  EXPECT_EQ(10.0, parts[0].dSize);
  EXPECT_EQ("lumora.7z", parts[1].strName);
  EXPECT_EQ(100.0, parts[1].dSize);
  // Names nobody fetches are listed as they are, twice if twice.
  EXPECT_EQ("LUMORA.7z", parts[2].strName);
  EXPECT_EQ("readme.txt", parts[3].strName);
  EXPECT_EQ("readme.txt", parts[4].strName);
  EXPECT_EQ("c3x.pak", parts[5].strName);
  EXPECT_EQ(0xA1u, GetExpectedHash(parts, L"data1.pak"));
  EXPECT_EQ(0u, GetExpectedHash(parts, L"data1.PAK"));
}

TEST(PartList, ReadsTheFileInTheFolderAndAppends) {
  std::wstring dir = rvtest::FreshDir("parse_file");
  ASSERT_TRUE(rvtest::WriteFileBytes(dir + L"\\checkdownloadlist.dat", "\\F\r\n a[][1][2][3]\r\nb[][4][5][6]"));
  PartRecords parts;
  PartListStatus status = PartListStatus::kUnreadable;
  EXPECT_TRUE(ParsePartList(dir, &parts, &status));
  EXPECT_EQ(PartListStatus::kOk, status);
  ASSERT_EQ(2u, parts.size());
  EXPECT_EQ("\\F", parts[0].strFolder);
  // A second parse into the same vector appends a second copy.
  EXPECT_TRUE(ParsePartList(dir, &parts));
  ASSERT_EQ(4u, parts.size());
  EXPECT_EQ("b", parts[3].strName);
}

TEST(PartList, MissingFileIsCreatedEmptyAndLockedFileIsUnreadable) {
  std::wstring dir = rvtest::FreshDir("parse_missing");
  PartRecords parts;
  EXPECT_TRUE(ParsePartList(dir, &parts));
  EXPECT_TRUE(parts.empty());
  std::wstring path = dir + L"\\checkdownloadlist.dat";
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));

  HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  PartListStatus status = PartListStatus::kOk;
  EXPECT_FALSE(ParsePartList(dir, &parts, &status));
  EXPECT_EQ(PartListStatus::kUnreadable, status);
  CloseHandle(held);
  EXPECT_FALSE(ParsePartList(L"", &parts));
}

TEST(PartList, LookUpsTakeTheFirstExactName) {
  PartRecords parts = Parse(
      "\\A\n data1.pak[][100][aa][1]\n\\B\n data1.pak[][200][bb][2]\nlumora.7z[][300][cc][3]\n");
  EXPECT_EQ(0xaau, GetExpectedHash(parts, L"data1.pak"));
  EXPECT_EQ(100.0, GetExpectedSize(parts, L"data1.pak"));
  EXPECT_EQ(0xccu, GetExpectedHash(parts, L"lumora.7z"));
  EXPECT_EQ(0u, GetExpectedHash(parts, L"LUMORA.7Z"));
  EXPECT_EQ(0.0, GetExpectedSize(parts, L"missing"));
  EXPECT_EQ(nullptr, FindPartRecord(parts, L"Data1.pak"));
}

TEST(PartList, PathPrefix) {
  struct {
    const wchar_t* path;
    int n;
    const wchar_t* prefix;
  } cases[] = {{L"\\A\\B", 0, L""}, {L"\\A\\B", 1, L"\\A"}, {L"\\A\\B", 2, L"\\A\\B"},
               {L"\\A\\B", 9, L"\\A\\B"}, {L"", 0, L""}, {L"plain", 0, L"plain"}};
  for (const auto& c : cases) EXPECT_EQ(c.prefix, GetPathPrefix(c.path, c.n)) << c.path << " " << c.n;
}

TEST(PartList, NameClasses) {
  struct {
    const char* name;
    PartClass cls;
  } cases[] = {{"lumora.7z", PartClass::kArchive}, {"LUMORA.7z", PartClass::kOther},
               {"data0001.pak", PartClass::kPart}, {"c3ui.pak", PartClass::kPart},
               {"Data0001.pak", PartClass::kOther}, {"C3ui.pak", PartClass::kOther},
               {"lumora.7z.bak", PartClass::kOther}, {"", PartClass::kOther}};
  for (const auto& c : cases) EXPECT_EQ(c.cls, ClassifyPartName(c.name)) << c.name;
  EXPECT_TRUE(IsC3PartName("c3x"));
  EXPECT_FALSE(IsC3PartName("data"));
}

}  // namespace
TEST(PartList, TreeEntriesWithNamesOfAnyScriptAreListed) {
  // UTF-8 names of the game's own files (not fetched): whatever the code page makes of them.
  std::string text = "lumora.7z[pkg][10][1][2301]\r\n\\\xe5\x9c\xb0\xe5\x9b\xbe\r\n \xe6\x8a\x80\xe8\x83\xbd_239.ogg[0][11][2][2301]\r\n";
  PartRecords parts = Parse(text, PartListStatus::kOk);
  ASSERT_EQ(2u, parts.size());
  EXPECT_EQ("lumora.7z", parts[0].strName);
}
