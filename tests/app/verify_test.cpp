// Verification of one file: the cache and what invalidates it, the temporary names, short
// reads, files of 2 GiB or more, and the timing reports.
#include <gtest/gtest.h>

#include "app/FileVerifier.h"
#include "scratch_files.h"
#include "test_paths.h"
#include "verify_support.h"

using namespace apptest;

namespace {

class Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = rvtest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::wstring Make(const std::wstring& name, const std::string& bytes) {
    std::wstring path = dir + L"\\" + name;
    EXPECT_TRUE(rvtest::WriteFileBytes(path, bytes));
    return path;
  }
  FileVerifier Verifier() { return FileVerifier(parts, cache, timing.Sink()); }

  std::wstring dir;
  PartRecords parts;
  FileHashCache cache;
  TimingRecorder timing;
};

TEST_F(Verify, MatchingFileIsCachedAndNotReadAgain) {
  std::wstring path = Make(L"data0001.pak", Content(1, 200000));
  parts.push_back(ListedAs("data0001.pak", path));
  FileVerifier verifier = Verifier();
  EXPECT_TRUE(verifier.VerifyFile(L"data0001.pak", path));
  EXPECT_TRUE(cache.Contains(path));
  EXPECT_EQ(1u, timing.Count());

  // Other bytes written in place, the last-write time put back: the file's stamp is the same,
  // so only a read could tell, and a hit reads nothing (nor computes or reports anything).
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  FILETIME written;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  std::string other = Content(99, 200000);
  DWORD put = 0;
  ASSERT_TRUE(WriteFile(h, other.data(), static_cast<DWORD>(other.size()), &put, nullptr));
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
  CloseHandle(h);
  EXPECT_TRUE(verifier.VerifyFile(L"data0001.pak", path));
  EXPECT_EQ(1u, timing.Count());
}

TEST_F(Verify, ReplacedOrChangedFileIsHashedAgain) {
  std::wstring path = Make(L"lumora.7z", Content(2, 100000));
  parts.push_back(ListedAs("lumora.7z", path));
  FileVerifier verifier = Verifier();
  ASSERT_TRUE(verifier.VerifyFile(L"lumora.7z", path));

  struct {
    const char* what;
    std::string bytes;
  } changes[] = {{"same size, other bytes", Content(3, 100000)}, {"other size", Content(2, 99999)}};
  for (const auto& change : changes) {
    // Replaced behind the cache's back, as a new download does: a different file now.
    std::wstring fresh = Make(L"fresh.tmp", change.bytes);
    ASSERT_TRUE(MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) << change.what;
    size_t before = timing.Count();
    EXPECT_FALSE(verifier.VerifyFile(L"lumora.7z", path)) << change.what;
    EXPECT_EQ(before + 1, timing.Count()) << change.what;
  }
  // Rewritten in place with the same bytes later: hashed again, and accepted.
  Sleep(20);
  ASSERT_TRUE(rvtest::WriteFileBytes(path, Content(2, 100000)));
  size_t before = timing.Count();
  EXPECT_TRUE(verifier.VerifyFile(L"lumora.7z", path));
  EXPECT_EQ(before + 1, timing.Count());
}

TEST_F(Verify, DeletedFileLeavesNoEntryAndItsSuccessorIsHashed) {
  std::wstring path = Make(L"data1.pak", Content(4, 5000));
  parts.push_back(ListedAs("data1.pak", path));
  FileVerifier verifier = Verifier();
  ASSERT_TRUE(verifier.VerifyFile(L"data1.pak", path));
  ASSERT_TRUE(cache.Contains(path));
  EXPECT_TRUE(verifier.RemoveFile(path));
  EXPECT_FALSE(cache.Contains(path));
  Make(L"data1.pak", Content(5, 5000));  // a corrupt download in its place
  EXPECT_FALSE(verifier.VerifyFile(L"data1.pak", path));
}

TEST_F(Verify, MismatchIsNotCachedAndUnlistedNamesNeverVerify) {
  std::wstring path = Make(L"c3ui.pak", Content(6, 3000));
  PartRecord listed = ListedAs("c3ui.pak", path);
  listed.dwHash ^= 1;
  parts.push_back(listed);
  FileVerifier verifier = Verifier();
  EXPECT_FALSE(verifier.VerifyFile(L"c3ui.pak", path));
  EXPECT_FALSE(cache.Contains(path));
  EXPECT_FALSE(verifier.VerifyFile(L"c3ui.pak", path));
  EXPECT_EQ(2u, timing.Count());  // hashed again each time

  // An empty file hashes to 0, as an unlisted name's expected hash is: still no verification.
  std::wstring empty = Make(L"data_unlisted.pak", "");
  EXPECT_FALSE(verifier.VerifyFile(L"data_unlisted.pak", empty));
  EXPECT_FALSE(verifier.VerifyFile(L"", empty));
  EXPECT_FALSE(verifier.VerifyFile(L"c3ui.pak", L""));
}

TEST_F(Verify, EmptyFileListedWithHashZeroVerifiesButUnreadableFileNever) {
  std::wstring path = Make(L"data_empty.pak", "");
  parts.push_back(ListedAs("data_empty.pak", path));
  ASSERT_EQ(0u, parts[0].dwHash);
  FileVerifier verifier = Verifier();
  EXPECT_TRUE(verifier.VerifyFile(L"data_empty.pak", path));

  // Listed with hash 0 but not readable at all: its "hash" 0 must not pass.
  std::wstring locked = Make(L"data_locked.pak", Content(7, 100));
  PartRecord zero;
  zero.strName = "data_locked.pak";
  zero.dSize = 100;
  parts.push_back(zero);
  HANDLE held = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  bool whole = true;
  EXPECT_EQ(0u, verifier.GetCachedFileHash(locked, &whole));
  EXPECT_FALSE(whole);
  EXPECT_FALSE(verifier.VerifyFile(L"data_locked.pak", locked));
  CloseHandle(held);
}

TEST_F(Verify, CompleteTemporaryFileIsMovedIntoPlace) {
  std::string bytes = Content(8, 70000);
  std::wstring path = dir + L"\\data2.pak";
  Make(L"data2.pak.kv!", bytes);
  Make(L"data2.pak.kv$", "stale");
  Make(L"reference", bytes);
  parts.push_back(ListedAs("data2.pak", dir + L"\\reference"));
  FileVerifier verifier = Verifier();
  EXPECT_TRUE(verifier.VerifyFile(L"data2.pak", path));
  EXPECT_EQ(bytes, rvtest::ReadFileBytes(path));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((path + L".kv!").c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((path + L".kv$").c_str()));
  EXPECT_TRUE(cache.Contains(path));
}

TEST_F(Verify, ShortTemporaryFileOrNoFileChangesNothing) {
  std::string bytes = Content(9, 70000);
  std::wstring path = dir + L"\\data3.pak";
  Make(L"reference", bytes);
  parts.push_back(ListedAs("data3.pak", dir + L"\\reference"));
  FileVerifier verifier = Verifier();
  EXPECT_FALSE(verifier.VerifyFile(L"data3.pak", path));  // neither file
  Make(L"data3.pak.kv!", bytes.substr(1));
  Make(L"data3.pak.kv$", "stale");
  EXPECT_FALSE(verifier.VerifyFile(L"data3.pak", path));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
  EXPECT_EQ(bytes.substr(1), rvtest::ReadFileBytes(path + L".kv!"));
  EXPECT_EQ("stale", rvtest::ReadFileBytes(path + L".kv$"));
  EXPECT_EQ(0u, timing.Count());
}

TEST_F(Verify, TimingReportNamesByFileName) {
  struct {
    const wchar_t* name;
    const char* event;  // null: no report
  } cases[] = {{L"LUMORA.7Z", "DL_CheckT1"}, {L"lumora.7z", "DL_CheckT1"}, {L"data0001.pak", "DL_CheckT4"},
               {L"c3ui.pak", "DL_CheckT5"}, {L"Data0001.pak", nullptr}, {L"other.bin", nullptr},
               {L"missing_data", nullptr}};
  FileVerifier verifier = Verifier();
  for (const auto& c : cases) {
    std::wstring path = Make(c.name, "x");
    size_t before = timing.Count();
    verifier.GetCachedFileHash(path);
    if (c.event) {
      ASSERT_EQ(before + 1, timing.Count());
      EXPECT_EQ(c.event, timing.Names().back());
    } else {
      EXPECT_EQ(before, timing.Count());
    }
  }
  // A file that cannot be opened is reported too.
  size_t before = timing.Count();
  verifier.GetCachedFileHash(dir + L"\\data_absent.pak");
  EXPECT_EQ(before + 1, timing.Count());
}

// Files of 2 GiB or more: listed with 0xFFFFFFFF by a 32-bit producer, accepted by size alone;
// any other listed value is compared with the real hash.
TEST_F(Verify, FilesOfTwoGiBOrMore) {
  std::wstring folder = helperstest::SparseScratchFolder(dir);
  std::wstring big = folder + L"\\lumora.7z";
  const uint64_t size = 0x80000000ull;
  ASSERT_TRUE(helperstest::MakeSparseFile(big, size));
  PartRecord record;
  record.strName = "lumora.7z";
  record.dwHash = 0xFFFFFFFF;
  record.dSize = static_cast<double>(size);
  parts.push_back(record);
  FileVerifier verifier = Verifier();
  EXPECT_TRUE(verifier.VerifyFile(L"lumora.7z", big));
  EXPECT_EQ(0u, timing.Count());  // not hashed

  parts[0].dSize = static_cast<double>(size + 1);
  EXPECT_FALSE(verifier.VerifyFile(L"lumora.7z", big));

  // Below 2 GiB the 0xFFFFFFFF value is a hash like any other.
  std::wstring small = Make(L"data_small.pak", Content(10, 1000));
  PartRecord smallRecord = ListedAs("data_small.pak", small);
  smallRecord.dwHash = 0xFFFFFFFF;
  parts.push_back(smallRecord);
  EXPECT_FALSE(verifier.VerifyFile(L"data_small.pak", small));
  DeleteFileW(big.c_str());
}

}  // namespace
