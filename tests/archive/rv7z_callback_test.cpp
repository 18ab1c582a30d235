// What the caller hears during an extraction: the total first, rising progress, one FileDone
// per item with its full path once it is complete on disk; and the debug lines.
#include <gtest/gtest.h>

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "archive/Rv7z.h"
#include "archive_test_support.h"
#include "test_paths.h"

using namespace archtest;

namespace {

// Most tests extract this archive and expect the tree of src/tree.
const std::string kSolid = "arc/lzma_solid.7z";

// Folders hold no bytes, so this sums file sizes only, which is the total SetTotal must report.
UInt64 SumOfFileSizes(const std::map<std::wstring, TreeEntry>& tree) {
  UInt64 sum = 0;
  for (const auto& e : tree) sum += e.second.bytes.size();
  return sum;
}

TEST(Rv7zCallback, ReportsTotalFirstThenRisingProgressAndEveryItemOnce) {
  std::wstring out = rvtest::FreshDir("order");
  RecordingCallback cb;
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture(kSolid)).c_str(), &cb));
  auto tree = ReadTree(Fixture("src/tree"));
  UInt64 total = SumOfFileSizes(tree);

  ASSERT_FALSE(cb.calls.empty());
  EXPECT_EQ(Call::kTotal, cb.calls[0].kind);
  EXPECT_EQ(total, cb.calls[0].value);
  UInt64 last = 0;
  int completed = 0;
  std::set<std::wstring> done;
  for (size_t i = 1; i < cb.calls.size(); ++i) {
    const Call& c = cb.calls[i];
    EXPECT_NE(Call::kTotal, c.kind) << "SetTotal more than once";
    if (c.kind == Call::kCompleted) {
      EXPECT_GE(c.value, last);
      EXPECT_LE(c.value, total);
      last = c.value;
      ++completed;
    } else if (c.kind == Call::kFileDone) {
      EXPECT_TRUE(done.insert(c.path).second) << "twice: " << Ansi(c.path);
      // c.path is out, a separator and the relative path, so the substring skips both: out
      // "D:\t\order" with path "D:\t\order\a\b.txt" gives "a\b.txt", the key in tree.
      std::wstring rel = c.path.substr(out.size() + 1);
      ASSERT_TRUE(tree.count(rel)) << Ansi(c.path);
      EXPECT_TRUE(c.closed) << "still open: " << Ansi(c.path);
      // Only files have a size to compare; for a folder only closed is checked.
      if (!tree[rel].dir) {
        EXPECT_EQ(tree[rel].bytes.size(), c.sizeOnDisk) << Ansi(c.path);
      }
    }
  }
  EXPECT_EQ(total, last);
  EXPECT_GE(completed, 3);  // more than 3 MB pass: progress comes during the data, not only at the end
  EXPECT_EQ(tree.size(), done.size());  // every file and folder, the empty ones too
}

class Rv7zOutDirForms : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(Rv7zOutDirForms, FileDonePathsAreTheFolderThenTheItemPath) {
  std::wstring out = rvtest::FreshDir("forms");
  std::wstring given = out + GetParam();
  // A separator is appended only when the given form lacks one, so the "/" case expects paths such
  // as "...\forms/readme.txt", keeping the caller's slash.
  std::wstring prefix = given + (given.back() == L'\\' || given.back() == L'/' ? L"" : L"\\");
  RecordingCallback cb;
  ASSERT_EQ(0, rv7z(Ansi(given).c_str(), Ansi(Fixture(kSolid)).c_str(), &cb));
  std::set<std::wstring> want;
  for (const auto& e : ReadTree(Fixture("src/tree"))) want.insert(prefix + e.first);
  auto paths = cb.FileDonePaths();
  EXPECT_EQ(want, std::set<std::wstring>(paths.begin(), paths.end()));
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, true));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutSeparator, Rv7zOutDirForms,
                         ::testing::Values(L"", L"\\", L"/"));

// The callback may be null, and the extraction still runs to the same tree.
TEST(Rv7zCallback, NullCallbackStillExtracts) {
  std::wstring out = rvtest::FreshDir("nullcb");
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture(kSolid)).c_str(), nullptr));
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, true));
}

// Passes only where the ANSI code page can encode these names, since rv7z receives both paths
// through Ansi.
TEST(Rv7zCallback, ChineseFolderAndArchiveNamesInTheAnsiCodePage) {
  std::wstring out = rvtest::FreshDir("提取目录");
  RecordingCallback cb;
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture("arc/中文包.7z")).c_str(), &cb));
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, true));
  auto paths = cb.FileDonePaths();
  EXPECT_NE(paths.end(), std::find(paths.begin(), paths.end(), out + L"\\中文目录\\子目录\\big.dat"));
}

TEST(Rv7zCallback, EmptyOutputFolderIsTheCurrentFolder) {
  std::wstring out = rvtest::FreshDir("current");
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(out.c_str()));
  RecordingCallback cb;
  int r = rv7z("", Ansi(Fixture(kSolid)).c_str(), &cb);
  // The saved folder is restored before the ASSERT, because a failing ASSERT returns at once and
  // would leave the process in the fresh folder.
  SetCurrentDirectoryW(saved);
  ASSERT_EQ(0, r);
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, true));
  auto paths = cb.FileDonePaths();
  EXPECT_NE(paths.end(), std::find(paths.begin(), paths.end(), out + L"\\readme.txt"));
}

TEST(Rv7zCallback, MissingOutputFoldersAreCreated) {
  // Two levels that do not exist yet below the fresh folder.
  std::wstring out = rvtest::FreshDir("deep") + L"\\one\\two";
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture(kSolid)).c_str(), nullptr));
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, true));
}

TEST(Rv7zCallback, ItemWithoutPathIsWrittenAsContent) {
  std::wstring out = rvtest::FreshDir("content");
  RecordingCallback cb;
  // The item stored without a name is written as "[Content]", the name MakeSafeItemPath gives an
  // empty path, and it is the only FileDone.
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture("arc/content.7z")).c_str(), &cb));
  EXPECT_EQ(rvtest::ReadFileBytes(Fixture("src/tree/readme.txt")),
            rvtest::ReadFileBytes(out + L"\\[Content]"));
  EXPECT_EQ(std::vector<std::wstring>{out + L"\\[Content]"}, cb.FileDonePaths());
}

TEST(Rv7zCallback, ReadOnlyFilesInTheWayAreReplaced) {
  std::wstring out = rvtest::FreshDir("readonly");
  // A stale read-only copy with other bytes, and then a second run over the first.
  ASSERT_TRUE(rvtest::WriteFileBytes(out + L"\\readme.txt", "stale"));
  ASSERT_TRUE(SetFileAttributesW((out + L"\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  // The first run must replace the stale read-only file. The second run replaces the read-only
  // readonly.txt that the first run wrote itself.
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture(kSolid)).c_str(), nullptr));
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, true));
  DWORD attributes = GetFileAttributesW((out + L"\\readonly.txt").c_str());
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture(kSolid)).c_str(), nullptr));
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, true));
}

// Read-only, hidden and system items, files and folders (a RAR 5 sample that records them).
TEST(Rv7zCallback, ItemAttributesAreSet) {
  std::wstring out = rvtest::FreshDir("attributes");
  ASSERT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture("arc/rar5_fileattr.rar")).c_str(), nullptr));
  const DWORD kR = FILE_ATTRIBUTE_READONLY, kH = FILE_ATTRIBUTE_HIDDEN, kS = FILE_ATTRIBUTE_SYSTEM;
  const struct {
    const wchar_t* name;
    DWORD attributes;
  } kItems[] = {{L"readonly.txt", kR},    {L"hidden.txt", kH},     {L"system.txt", kS},
                {L"ro_hidden.txt", kR | kH}, {L"dir_readonly", kR}, {L"dir_hidden", kH},
                {L"dir_system", kS},      {L"dir_rohidden", kR | kH}};
  for (const auto& item : kItems) {
    DWORD got = GetFileAttributesW((out + L"\\" + item.name).c_str());
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, got) << Ansi(item.name);
    // Wine ignores the read-only attribute of a folder (Windows keeps it).
    DWORD seen = (got & FILE_ATTRIBUTE_DIRECTORY) ? kH | kS : kR | kH | kS;
    // seen drops the read-only bit for folders: dir_rohidden expects R|H, but only H is compared.
    EXPECT_EQ(item.attributes & seen, got & seen) << Ansi(item.name);
  }
}

TEST(Rv7zCallback, ArchiveWithoutItemsExtractsNothingAndSucceeds) {
  std::wstring out = rvtest::FreshDir("empty") + L"\\not_made";
  RecordingCallback cb;
  // An empty archive makes no call at all, not even SetTotal, and the output folder is never
  // created.
  EXPECT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture("arc/empty.7z")).c_str(), &cb));
  EXPECT_TRUE(cb.calls.empty());
  EXPECT_FALSE(Exists(out));
}

// What the extraction prints to the standard output while f runs.
std::string CapturedStdout(const std::function<void()>& f) {
  // Flushing first keeps earlier buffered output out of the file. _dup saves the real stdout
  // descriptor, and _dup2 puts it back after f. If the reopen fails, f never runs and the result
  // is empty.
  std::wstring file = rvtest::FreshDir("stdout") + L"\\out.txt";
  std::fflush(stdout);
  int saved = _dup(_fileno(stdout));
  if (!_wfreopen(file.c_str(), L"wb", stdout)) return "";
  f();
  std::fflush(stdout);
  _dup2(saved, _fileno(stdout));
  _close(saved);
  return rvtest::ReadFileBytes(file);
}

// Like Ansi but in the OEM code page, the encoding of the console lines.
std::string Oem(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_OEMCP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n - 1, '\0');
  WideCharToMultiByte(CP_OEMCP, 0, text.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

TEST(Rv7zConsole, OneLinePerItemWithItsPathInTheOemCodePage) {
  std::wstring out = rvtest::FreshDir("console");
  std::string printed = CapturedStdout(
      [&] { EXPECT_EQ(0, rv7z(Ansi(out).c_str(), Ansi(Fixture("arc/中文包.7z")).c_str(), nullptr)); });
  EXPECT_NE(std::string::npos, printed.find("Extracting  " + Oem(L"中文目录\\说明文档.txt") + "\n"));
  // Every occurrence of the prefix counts, one per file and folder, so the count must equal the
  // tree's size.
  size_t lines = 0;
  for (size_t at = printed.find("Extracting  "); at != std::string::npos;
       at = printed.find("Extracting  ", at + 1))
    ++lines;
  EXPECT_EQ(ReadTree(Fixture("src/tree")).size(), lines);
}

TEST(Rv7zConsole, ErrorLineForAFileThatCannotBeDeleted) {
  std::wstring out = rvtest::FreshDir("console_error");
  std::wstring path = out + L"\\readme.txt";
  ASSERT_TRUE(rvtest::WriteFileBytes(path, "mine"));
  // The handle opened without sharing keeps the stale file from being deleted while rv7z runs, so
  // rv7z returns 4 and prints the error with the full path.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  std::string printed = CapturedStdout(
      [&] { EXPECT_EQ(4, rv7z(Ansi(out).c_str(), Ansi(Fixture(kSolid)).c_str(), nullptr)); });
  CloseHandle(h);
  EXPECT_NE(std::string::npos, printed.find("ERROR: Can not delete output file " + Oem(path) + "\n"));
}

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C, which a vectored handler sees first.
std::vector<std::string>* g_debugLines = nullptr;

// For DBG_PRINTEXCEPTION_C, parameter 1 points to the ANSI text; the count is checked before
// reading it. CONTINUE_SEARCH lets the exception go on to its usual handling.
LONG CALLBACK CatchDebugString(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  if (g_debugLines && r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2)
    g_debugLines->push_back(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
  return EXCEPTION_CONTINUE_SEARCH;
}

std::vector<std::string> DebugLinesOf(const char* outDir, const char* archive) {
  std::vector<std::string> lines;
  g_debugLines = &lines;
  // The first argument 1 puts this handler ahead of any others. The global is set before it is
  // added and cleared after it is removed, so lines are collected only during this rv7z call.
  void* handler = AddVectoredExceptionHandler(1, CatchDebugString);
  rv7z(outDir, archive, nullptr);
  RemoveVectoredExceptionHandler(handler);
  g_debugLines = nullptr;
  return lines;
}

TEST(Rv7zDebugLines, MarkerThenArchivePath) {
  std::string archive = Ansi(Fixture("arc/中文包.7z"));
  auto lines = DebugLinesOf(Ansi(rvtest::FreshDir("debug")).c_str(), archive.c_str());
  // Exactly two lines: the marker, then the archive path as it was given.
  EXPECT_EQ((std::vector<std::string>{"rv7z----------------+1", archive}), lines);
}

TEST(Rv7zDebugLines, NoneForANullArchivePath) {
  // With a null archive path nothing reaches the debug output; the result code is not checked.
  EXPECT_TRUE(DebugLinesOf(Ansi(rvtest::FreshDir("debug_null")).c_str(), nullptr).empty());
}

}  // namespace
