// Deleting folder trees: nested and read-only content, the first failure, and links inside.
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

// Names in the order the folder search gives them.
std::vector<std::wstring> ListNames(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW e;
  HANDLE s = FindFirstFileW((dir + L"\\*.*").c_str(), &e);
  if (s == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring n = e.cFileName;
    if (n != L"." && n != L"..") names.push_back(n);
  } while (FindNextFileW(s, &e));
  FindClose(s);
  return names;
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

TEST(DeleteDirectoryTree, FirstFailureStopsTheDeletion) {
  std::wstring tree = rvtest::FreshDir("delete_stops");
  for (const wchar_t* n : {L"f1", L"f2", L"f3", L"f4", L"f5", L"f6"})
    ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\" + n, "x"));
  std::vector<std::wstring> order = ListNames(tree);
  ASSERT_EQ(6u, order.size());
  // Held open without delete sharing, the third file met cannot be deleted.
  HANDLE held = CreateFileW((tree + L"\\" + order[2]).c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_FALSE(DeleteDirectoryTree(Narrow(tree)));
  CloseHandle(held);
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(i >= 2, Exists(tree + L"\\" + order[i])) << Narrow(order[i]);
  EXPECT_TRUE(Exists(tree));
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
