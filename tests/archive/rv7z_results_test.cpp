// The results of rv7z and what is left on disk when an extraction cannot be done.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "archive/Rv7z.h"
#include "archive_test_support.h"
#include "folder_creations.h"
#include "helpers/ProtectedFolder.h"
#include "scratch_files.h"
#include "test_paths.h"

using namespace archtest;

namespace {

int Extract7(const std::wstring& out, const std::string& archive, RecordingCallback* cb) {
  return rv7z(Ansi(out).c_str(), Ansi(Fixture("arc/" + archive)).c_str(), cb);
}

// Why the same extraction failed, through the entry that tells it (its result must be rv7z's).
Rv7zFailure CauseOf(const std::wstring& out, const std::string& archive, int expectedResult) {
  Rv7zFailure failure = Rv7zFailure::kNone;
  EXPECT_EQ(expectedResult, rv7zWithCause(Ansi(out).c_str(), Ansi(Fixture("arc/" + archive)).c_str(), nullptr, &failure));
  return failure;
}

TEST(Rv7zResults, NullPathsGiveOne) {
  RecordingCallback cb;
  std::string out = Ansi(rvtest::FreshDir("null"));
  EXPECT_EQ(1, rv7z(out.c_str(), nullptr, &cb));
  EXPECT_EQ(1, rv7z(nullptr, Ansi(Fixture("arc/lzma_solid.7z")).c_str(), &cb));
  EXPECT_TRUE(cb.calls.empty());
}

TEST(Rv7zResults, MissingArchiveOrFolderGivesSix) {
  std::wstring out = rvtest::FreshDir("six");
  RecordingCallback cb;
  EXPECT_EQ(6, Extract7(out, "no_such.7z", &cb));
  EXPECT_EQ(6, rv7z(Ansi(out).c_str(), Ansi(Fixture("src/tree")).c_str(), &cb));
  EXPECT_TRUE(cb.calls.empty());
  EXPECT_TRUE(ReadTree(out).empty());
  EXPECT_EQ(Rv7zFailure::kArchive, CauseOf(out, "no_such.7z", 6));
}

// Archives refused as a whole: nothing is written, nothing is reported.
class Rv7zRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(Rv7zRefused, GiveFourAndWriteNothing) {
  std::wstring parent = rvtest::FreshDir(std::string("refused_") + GetParam());
  std::wstring out = parent + L"\\out";
  RecordingCallback cb;
  EXPECT_EQ(4, Extract7(out, GetParam(), &cb));
  EXPECT_TRUE(cb.calls.empty());
  EXPECT_TRUE(ReadTree(out).empty());
  EXPECT_FALSE(Exists(parent + L"\\climb.txt"));
  EXPECT_FALSE(Exists(L"Z:\\rv-absolute.txt"));
  EXPECT_FALSE(Exists(L"C:\\rv-absolute.txt"));
  EXPECT_FALSE(Exists(L"C:\\rv-drive.txt"));
  EXPECT_EQ(Rv7zFailure::kArchive, CauseOf(out, GetParam(), 4)) << "the archive's own failure";
}

INSTANTIATE_TEST_SUITE_P(
    NoArchive, Rv7zRefused, ::testing::Values("not_archive.7z", "zero.7z"));
INSTANTIATE_TEST_SUITE_P(
    PathsLeavingTheFolder, Rv7zRefused,
    ::testing::Values("climb.7z", "climb_mid.zip", "absolute.zip", "backslash_root.7z", "drive.7z",
                      "stream.zip", "device.7z", "trailing_dot.7z"));
INSTANTIATE_TEST_SUITE_P(Links, Rv7zRefused,
                         ::testing::Values("symlink.7z", "symlink.zip", "rar_unicode.rar"));
INSTANTIATE_TEST_SUITE_P(Encrypted, Rv7zRefused,
                         ::testing::Values("enc_data.7z", "enc_header.7z", "enc.zip",
                                           "rar_encryption_data.rar"));
INSTANTIATE_TEST_SUITE_P(DataThatCannotBeDecoded, Rv7zRefused,
                         ::testing::Values("deflate64.zip", "mixed_deflate64.zip"));
INSTANTIATE_TEST_SUITE_P(Truncated, Rv7zRefused,
                         ::testing::Values("truncated.7z", "truncated.zip", "truncated.rar",
                                           "truncated_at_block.rar", "truncated_at_block_rar5.rar",
                                           "truncated_in_directory.zip"));

// A damaged second item: the first is extracted, the second is neither left on disk nor
// reported done, the third never reached.
class Rv7zDamaged : public ::testing::TestWithParam<const char*> {};

TEST_P(Rv7zDamaged, StopsAfterTheDamagedItemWithFour) {
  std::wstring out = rvtest::FreshDir(std::string("damaged_") + GetParam());
  RecordingCallback cb;
  EXPECT_EQ(4, Extract7(out, GetParam(), &cb));
  EXPECT_EQ(rvtest::ReadFileBytes(Fixture("src/three/a1.bin")), rvtest::ReadFileBytes(out + L"\\a1.bin"));
  EXPECT_FALSE(Exists(out + L"\\a2.bin"));
  EXPECT_FALSE(Exists(out + L"\\a3.bin"));
  EXPECT_EQ((std::vector<std::wstring>{out + L"\\a1.bin"}), cb.FileDonePaths());
  ASSERT_FALSE(cb.calls.empty());
  EXPECT_EQ(Call::kTotal, cb.calls[0].kind);
  EXPECT_EQ(Rv7zFailure::kArchive, CauseOf(out, GetParam(), 4)) << "the archive's own failure";
}

INSTANTIATE_TEST_SUITE_P(All, Rv7zDamaged,
                         ::testing::Values("damaged_copy.7z", "damaged_lzma.7z", "damaged_stored.zip"));

// The reader ends the item's data without an error where its header promised one byte more.
TEST(Rv7zResults, ItemShorterThanItsHeaderSaysGivesFour) {
  std::wstring out = rvtest::FreshDir("short_item");
  RecordingCallback cb;
  EXPECT_EQ(4, Extract7(out, "short_item_rar5.rar", &cb));
  EXPECT_TRUE(cb.FileDonePaths().empty());
  EXPECT_FALSE(Exists(out + L"\\helloworld.txt"));
  EXPECT_EQ(Rv7zFailure::kArchive, CauseOf(out, "short_item_rar5.rar", 4));
}

// A method the first pass cannot see (7z keeps it in its folder records): the extraction
// stops at the first item, which is neither left on disk nor reported done.
TEST(Rv7zResults, UndecodableItemFoundWhileExtractingLeavesNothing) {
  std::wstring out = rvtest::FreshDir("deflate64_7z");
  RecordingCallback cb;
  EXPECT_EQ(4, Extract7(out, "deflate64.7z", &cb));
  EXPECT_TRUE(cb.FileDonePaths().empty());
  for (const auto& e : ReadTree(out)) EXPECT_TRUE(e.second.dir) << Ansi(e.first);
  EXPECT_EQ(Rv7zFailure::kArchive, CauseOf(out, "deflate64.7z", 4));
}

// A caller's callback that throws at the first progress report, in the middle of an item.
class ThrowingCallback : public RecordingCallback {
 public:
  HRESULT SetCompleted(const UInt64* done) override {
    RecordingCallback::SetCompleted(done);
    throw std::runtime_error("caller failed");
  }
};

TEST(Rv7zResults, ExceptionOnTheWayGivesSixAndLetsGoOfTheFiles) {
  std::wstring out = rvtest::FreshDir("throwing");
  ThrowingCallback cb;
  EXPECT_EQ(6, Extract7(out, "lzma_solid.7z", &cb));
  auto tree = ReadTree(out);
  size_t files = 0;
  for (const auto& e : tree) {
    if (e.second.dir) continue;
    ++files;
    // Nothing is left open: every file written can be deleted at once.
    std::wstring path = out + L"\\" + e.first;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileW(path.c_str())) << Ansi(e.first);
  }
  EXPECT_GT(files, 0u);
}

// A target that cannot be written is the output's failure, not the archive's: once it is
// released, the same archive extracts.
TEST(Rv7zResults, FileHeldOpenInTheWayGivesFourAndStaysAsItWas) {
  std::wstring out = rvtest::FreshDir("locked");
  std::wstring path = out + L"\\readme.txt";
  ASSERT_TRUE(rvtest::WriteFileBytes(path, "mine"));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  int r = Extract7(out, "lzma_solid.7z", nullptr);
  Rv7zFailure cause = CauseOf(out, "lzma_solid.7z", 4);
  CloseHandle(h);
  EXPECT_EQ(4, r);
  EXPECT_EQ("mine", rvtest::ReadFileBytes(path));
  EXPECT_EQ(Rv7zFailure::kTarget, cause);
  EXPECT_EQ(Rv7zFailure::kNone, CauseOf(out, "lzma_solid.7z", 0)) << "released, it extracts";
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, false));
}

// The archive held open by another program without read sharing (a scanner, a copy): the
// extraction cannot read it, which says nothing of its bytes. Nothing is written; released, it
// extracts.
TEST(Rv7zResults, ArchiveHeldWithoutReadSharingIsAReadingFailure) {
  std::wstring dir = rvtest::FreshDir("archive_held");
  std::wstring archive = dir + L"\\lumora.7z";
  ASSERT_TRUE(CopyFileW(Fixture("arc/lzma_solid.7z").c_str(), archive.c_str(), FALSE));
  std::wstring out = dir + L"\\out";
  HANDLE h = CreateFileW(archive.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  Rv7zFailure cause = Rv7zFailure::kNone;
  int r = rv7zWithCause(Ansi(out).c_str(), Ansi(archive).c_str(), nullptr, &cause);
  CloseHandle(h);
  EXPECT_EQ(4, r);
  EXPECT_EQ(Rv7zFailure::kReading, cause);
  EXPECT_TRUE(ReadTree(out).empty());
  EXPECT_EQ(rvtest::ReadFileBytes(Fixture("arc/lzma_solid.7z")), rvtest::ReadFileBytes(archive));
  EXPECT_EQ(0, rv7zWithCause(Ansi(out).c_str(), Ansi(archive).c_str(), nullptr, &cause)) << "released, it extracts";
  EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, false));
}

TEST(Rv7zResults, FolderWithContentInTheWayOfAFileGivesFour) {
  std::wstring out = rvtest::FreshDir("folder_in_way");
  ASSERT_TRUE(CreateDirectoryW((out + L"\\readme.txt").c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(out + L"\\readme.txt\\keep.txt", "keep"));
  EXPECT_EQ(4, Extract7(out, "lzma_solid.7z", nullptr));
  EXPECT_EQ("keep", rvtest::ReadFileBytes(out + L"\\readme.txt\\keep.txt"));
  EXPECT_EQ(Rv7zFailure::kTarget, CauseOf(out, "lzma_solid.7z", 4));
}

TEST(Rv7zResults, OutputFolderThatCannotBeCreatedGivesFour) {
  std::wstring base = rvtest::FreshDir("cannot_create");
  ASSERT_TRUE(rvtest::WriteFileBytes(base + L"\\file", "x"));
  RecordingCallback cb;
  EXPECT_EQ(4, Extract7(base + L"\\file\\out", "lzma_solid.7z", &cb));
  EXPECT_TRUE(cb.calls.empty());
  EXPECT_EQ(Rv7zFailure::kTarget, CauseOf(base + L"\\file\\out", "lzma_solid.7z", 4));
}

// A table of install folders: a fresh one (levels above it missing too), an existing one, a link
// as a level of the path or as the folder itself, a link inside an existing folder where the
// archive has a folder ("data" to a folder outside) or a file ("readme.txt" to a file outside, or
// to a missing one that an open would create), and an archive that is a link to another one. A
// link is refused (as the target's failure, or the reading's for the archive) before anything is
// written, truncated or deleted through it; the folders made are the missing levels and the
// archive's folders, each with the protected rights (as handed to the system: Wine keeps none).
TEST(Rv7zResults, InstallFoldersWithALinkOnTheWayOrInsideAreRefused) {
  std::wstring base = rvtest::FreshDir("links");
  std::wstring outside = base + L"\\outside";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(outside + L"\\keep.txt", "keep"));
  for (const wchar_t* folder : {L"\\existing", L"\\with_link", L"\\with_file_link", L"\\with_dangling_link"})
    ASSERT_TRUE(CreateDirectoryW((base + folder).c_str(), nullptr));
  helperstest::ScopedFolderLink level(base + L"\\link", outside);
  helperstest::ScopedFolderLink inside(base + L"\\with_link\\data", outside);
  helperstest::ScopedFileLink file(base + L"\\with_file_link\\readme.txt", outside + L"\\keep.txt");
  helperstest::ScopedFileLink archive(base + L"\\archive.7z", Fixture("arc/lzma_solid.7z"));
  // A link to nothing is made while its file exists (Wine shows none before), then the file goes.
  std::wstring gone = outside + L"\\made.txt";
  ASSERT_TRUE(rvtest::WriteFileBytes(gone, ""));
  helperstest::ScopedFileLink dangling(base + L"\\with_dangling_link\\readme.txt", gone);
  ASSERT_TRUE(level.made() && inside.made() && file.made() && dangling.made() && archive.made());
  ASSERT_TRUE(DeleteFileW(gone.c_str()));
  std::set<std::wstring> treeFolders;
  for (const auto& e : ReadTree(Fixture("src/tree")))
    if (e.second.dir) treeFolders.insert(e.first);
  ASSERT_TRUE(treeFolders.count(L"data"));

  const struct {
    const char* name;
    std::wstring out;               // below the scratch folder
    std::vector<std::wstring> levels;  // the levels of it the extraction must make
    Rv7zFailure cause;
    std::wstring stop;     // the item that is refused: no folder at or below it is made ("": none)
    std::wstring archive;  // "": the fixture itself
  } rows[] = {
      {"a fresh folder", L"\\fresh\\game", {L"\\fresh", L"\\fresh\\game"}, Rv7zFailure::kNone, L"", L""},
      {"an existing folder", L"\\existing", {}, Rv7zFailure::kNone, L"", L""},
      {"a link as a level", L"\\link\\game", {}, Rv7zFailure::kTarget, L"", L""},
      {"the folder itself a link", L"\\link", {}, Rv7zFailure::kTarget, L"", L""},
      {"a link inside the folder", L"\\with_link", {}, Rv7zFailure::kTarget, L"data", L""},
      {"an item a link to a file", L"\\with_file_link", {}, Rv7zFailure::kTarget, L"readme.txt", L""},
      {"an item a link to nothing", L"\\with_dangling_link", {}, Rv7zFailure::kTarget, L"readme.txt", L""},
      {"the archive a link", L"\\from_link", {}, Rv7zFailure::kReading, L"", base + L"\\archive.7z"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring out = base + row.out;
    std::wstring from = row.archive.empty() ? Fixture("arc/lzma_solid.7z") : row.archive;
    Rv7zFailure cause = Rv7zFailure::kNone;
    int result;
    std::vector<rvtest::FolderCreation> calls;
    {
      rvtest::FolderCreations record;
      ASSERT_TRUE(record.Hooked());
      result = rv7zWithCause(Ansi(out).c_str(), Ansi(from).c_str(), nullptr, &cause);
      calls = record.Calls();
    }
    EXPECT_EQ(row.cause == Rv7zFailure::kNone ? 0 : 4, result);
    EXPECT_EQ(row.cause, cause);
    std::set<std::wstring> made;
    for (const rvtest::FolderCreation& c : calls) {
      EXPECT_EQ(std::wstring(kProtectedFolderSddl), c.rights) << Ansi(c.path);
      EXPECT_TRUE(c.made) << Ansi(c.path);
      made.insert(c.path.substr(base.size()));
    }
    if (result == 0) {
      std::set<std::wstring> expected(row.levels.begin(), row.levels.end());
      for (const std::wstring& f : treeFolders) expected.insert(row.out + L"\\" + f);
      EXPECT_EQ(expected, made);
      EXPECT_EQ("", CompareTrees(Fixture("src/tree"), out, false));
    } else {
      // Items before the refused one in the archive may have been written, in the folder.
      for (const std::wstring& m : made) {
        std::wstring item = m.substr(std::min(m.size(), row.out.size() + 1));
        bool beforeStop = !row.stop.empty() && item.compare(0, row.stop.size(), row.stop) != 0;
        bool inOut = m.compare(0, row.out.size() + 1, row.out + L"\\") == 0;
        EXPECT_TRUE(inOut && treeFolders.count(item) && beforeStop) << Ansi(m);
      }
    }
    auto there = ReadTree(outside);
    EXPECT_EQ(1u, there.size()) << "something was written through the link";
    EXPECT_EQ("keep", rvtest::ReadFileBytes(outside + L"\\keep.txt"));
  }
}

}  // namespace
