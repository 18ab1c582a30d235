// Deleting folder trees: nested and read-only content, an entry that cannot go, and links inside.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "helpers/FileHelpers.h"
#include "scratch_files.h"
#include "test_paths.h"

using helperstest::Narrow;

namespace {

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Removes a test's link when the test ends, so the next run starts from a clean scratch folder.
struct LinkCleanup {
  std::wstring link;
  ~LinkCleanup() { helperstest::RemoveFolderLink(link); }
};

}  // namespace

TEST(DeleteDirectoryTree, DeletesNestedAndReadOnlyContent) {
  for (const char* trailing : {"", "\\", "/"}) {
    SCOPED_TRACE(std::string("trailing separator: ") + trailing);
    std::wstring tree = rvtest::FreshDir("delete_nested");
    ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub\\deeper").c_str(), nullptr));
    ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\a.txt", "a"));
    ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\sub\\deeper\\b.txt", "b"));
    ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\sub\\ro.txt", "r"));
    ASSERT_TRUE(SetFileAttributesW((tree + L"\\sub\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(DeleteDirectoryTree(Narrow(tree) + trailing));
    EXPECT_FALSE(Exists(tree));
  }
}

TEST(DeleteDirectoryTree, MissingOrEmptyPathFails) {
  EXPECT_FALSE(DeleteDirectoryTree(Narrow(rvtest::FreshDir("delete_missing")) + "\\nothing"));
  EXPECT_FALSE(DeleteDirectoryTree(""));
}

// One file held open without delete sharing (as a virus scanner holds the archive it reads)
// cannot be deleted; wherever the search meets it, every other entry still goes, subfolders
// included, and only it and the folders above it remain.
TEST(DeleteDirectoryTree, AnEntryThatCannotGoKeepsOnlyItselfAndItsFolders) {
  const std::vector<std::wstring> folders = {L"sub", L"sub\\deeper"};
  const std::vector<std::wstring> files = {L"f1", L"f2", L"f3", L"f4", L"f5",
                                           L"sub\\s1", L"sub\\s2", L"sub\\s3",
                                           L"sub\\deeper\\d1", L"sub\\deeper\\d2"};
  enum Pick { kFirst, kMiddle, kLast };
  const struct {
    const char* name;
    std::wstring folder;  // where the held file lies, relative to the tree
    Pick pick;            // which of that folder's files, in the search's order
  } cases[] = {
      {"first file met", L"", kFirst},
      {"middle file", L"", kMiddle},
      {"last file met", L"", kLast},
      {"file in a subfolder", L"sub", kFirst},
      {"file two levels down", L"sub\\deeper", kLast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring tree = rvtest::FreshDir("delete_goes_on");
    for (const std::wstring& f : folders) ASSERT_TRUE(CreateDirectoryW((tree + L"\\" + f).c_str(), nullptr));
    for (const std::wstring& f : files) ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\" + f, "x"));

    std::wstring dir = c.folder.empty() ? tree : tree + L"\\" + c.folder;
    std::vector<std::wstring> met;
    for (const std::wstring& n : helperstest::ListNames(dir))
      if (n != L"sub" && n != L"deeper") met.push_back(n);
    ASSERT_GE(met.size(), 2u);
    size_t at = c.pick == kFirst ? 0 : c.pick == kMiddle ? met.size() / 2 : met.size() - 1;
    std::wstring locked = (c.folder.empty() ? L"" : c.folder + L"\\") + met[at];

    HANDLE held = CreateFileW((tree + L"\\" + locked).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(DeleteDirectoryTree(Narrow(tree)));
    CloseHandle(held);

    EXPECT_TRUE(Exists(tree + L"\\" + locked)) << "the held file cannot go: " << Narrow(locked);
    for (const std::wstring& f : files) {
      if (f != locked) {
        EXPECT_FALSE(Exists(tree + L"\\" + f)) << Narrow(f);
      }
    }
    for (const std::wstring& f : folders) {
      bool above = locked.compare(0, f.size() + 1, f + L"\\") == 0;
      EXPECT_EQ(above, Exists(tree + L"\\" + f)) << Narrow(f);
    }
    EXPECT_TRUE(Exists(tree));
    // Once the file is let go, a second call finishes the job.
    EXPECT_TRUE(DeleteDirectoryTree(Narrow(tree)));
    EXPECT_FALSE(Exists(tree));
  }
}

// Where the system resolves a link whenever it opens one (Wine), the link cannot be removed by
// itself: the deletion then fails and leaves it, and never reaches into its target.
TEST(DeleteDirectoryTree, LinkInsideIsRemovedNeverFollowed) {
  for (bool emptyTarget : {false, true}) {
    SCOPED_TRACE(emptyTarget ? "empty target" : "target with content");
    std::wstring base = rvtest::FreshDir(emptyTarget ? "delete_link_empty" : "delete_link");
    std::wstring target = base + L"\\target", tree = base + L"\\tree";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    if (!emptyTarget) {
      ASSERT_TRUE(rvtest::WriteFileBytes(target + L"\\keep.txt", "keep"));
    }
    ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
    ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\a.txt", "a"));
    LinkCleanup cleanup{tree + L"\\link"};
    ASSERT_TRUE(helperstest::MakeFolderLink(cleanup.link, target));

    bool linksRemovable = !helperstest::IsWine();
    EXPECT_EQ(linksRemovable, DeleteDirectoryTree(Narrow(tree)));
    EXPECT_EQ(!linksRemovable, Exists(tree + L"\\link"));
    EXPECT_EQ(!linksRemovable, Exists(tree));
    EXPECT_TRUE(Exists(target));
    if (!emptyTarget) {
      EXPECT_EQ("keep", rvtest::ReadFileBytes(target + L"\\keep.txt"));
    }
  }
}

TEST(DeleteDirectoryTree, LinkGivenAsTheFolderIsNotFollowed) {
  std::wstring base = rvtest::FreshDir("delete_link_top");
  std::wstring target = base + L"\\target";
  ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(target + L"\\keep.txt", "keep"));
  LinkCleanup cleanup{base + L"\\link"};
  ASSERT_TRUE(helperstest::MakeFolderLink(cleanup.link, target));
  bool linksRemovable = !helperstest::IsWine();
  EXPECT_EQ(linksRemovable, DeleteDirectoryTree(Narrow(cleanup.link)));
  EXPECT_EQ("keep", rvtest::ReadFileBytes(target + L"\\keep.txt"));
}
