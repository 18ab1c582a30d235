// Confirmed file changes: what an open, a deletion, a rename or a tree deletion does when a link
// is planted on the way, and what each does on a plain path.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "helpers/ConfirmedFile.h"
#include "helpers/FolderHold.h"
#include "helpers/ProtectedFolder.h"
#include "planted_links.h"
#include "scratch_files.h"
#include "test_paths.h"

using helperstest::Narrow;
using helperstest::PlantedLinks;

namespace {

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Where links can be opened themselves (Windows) one is removed itself; under Wine an open
// follows it, and a confirmed change refuses it.
bool LinksOpenThemselves() { return !helperstest::IsWine(); }

std::wstring Up(const std::wstring& below) { return std::wstring(PlantedLinks::kUp) + L"\\" + below; }

}  // namespace

// Every disposition through a link planted as a level above, as the file itself, or as a folder
// named as the file: refused before anything is written or truncated, and what the open made
// (a new file in the link's target) removed again.
TEST(CreateFileConfirmed, RefusesEveryDispositionThroughAPlantedLink) {
  const struct {
    const char* name;
    std::wstring path;  // below inside
    DWORD disposition;
  } rows[] = {
      {"level above, new file, CREATE_ALWAYS", Up(L"new.txt"), CREATE_ALWAYS},
      {"level above, new file, OPEN_ALWAYS", Up(L"new.txt"), OPEN_ALWAYS},
      {"level above, new file, CREATE_NEW", Up(L"new.txt"), CREATE_NEW},
      {"level above, new file in a folder there", Up(L"tree\\new.txt"), CREATE_ALWAYS},
      {"level above, existing file, CREATE_ALWAYS", Up(L"keep.txt"), CREATE_ALWAYS},
      {"level above, existing file, TRUNCATE_EXISTING", Up(L"keep.txt"), TRUNCATE_EXISTING},
      {"level above, existing file, OPEN_EXISTING", Up(L"keep.txt"), OPEN_EXISTING},
      {"the file a link, CREATE_ALWAYS", PlantedLinks::kFile, CREATE_ALWAYS},
      {"the file a link, OPEN_ALWAYS", PlantedLinks::kFile, OPEN_ALWAYS},
      {"the file a link, TRUNCATE_EXISTING", PlantedLinks::kFile, TRUNCATE_EXISTING},
  };
  PlantedLinks planted("confirmed_create");
  ASSERT_TRUE(planted.made());
  for (bool wide : {true, false}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (wide ? ", wide" : ", narrow"));
      std::wstring path = planted.At(row.path);
      HANDLE h = wide ? CreateFileConfirmed(path, GENERIC_WRITE, 0, row.disposition, 0)
                      : CreateFileConfirmed(Narrow(path), GENERIC_WRITE, 0, row.disposition, 0);
      DWORD error = GetLastError();
      EXPECT_EQ(INVALID_HANDLE_VALUE, h);
      if (h != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        WriteFile(h, "bad", 3, &put, nullptr);
        CloseHandle(h);
      }
      EXPECT_EQ(kErrorLinkOnPath, error);
      EXPECT_TRUE(planted.OutsideUntouched());
    }
  }
  // A folder link named as the file cannot be written, whatever the system makes of it.
  EXPECT_EQ(INVALID_HANDLE_VALUE,
            CreateFileConfirmed(planted.At(PlantedLinks::kFolder), GENERIC_WRITE, 0, OPEN_ALWAYS, 0));
  EXPECT_TRUE(planted.OutsideUntouched());
}

// On a plain path each disposition does what CreateFileW's does, the error left as it leaves it.
TEST(CreateFileConfirmed, PlainPathsBehaveAsCreateFile) {
  const struct {
    const char* name;
    bool existing;
    DWORD disposition;
    bool opens;
    DWORD error;
    std::string content;  // after "+" is appended
  } rows[] = {
      {"CREATE_ALWAYS over a file", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, "+"},
      {"CREATE_ALWAYS, new", false, CREATE_ALWAYS, true, ERROR_SUCCESS, "+"},
      {"OPEN_ALWAYS over a file", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old+"},
      {"OPEN_ALWAYS, new", false, OPEN_ALWAYS, true, ERROR_SUCCESS, "+"},
      {"TRUNCATE_EXISTING", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, "+"},
      {"TRUNCATE_EXISTING, none there", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, ""},
      {"OPEN_EXISTING", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old+"},
      {"OPEN_EXISTING, none there", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, ""},
      {"CREATE_NEW over a file", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"CREATE_NEW", false, CREATE_NEW, true, ERROR_SUCCESS, "+"},
  };
  std::wstring dir = rvtest::FreshDir("confirmed_plain");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring path = dir + L"\\f.txt";
    DeleteFileW(path.c_str());
    if (row.existing) {
      ASSERT_TRUE(rvtest::WriteFileBytes(path, "old"));
    }
    HANDLE h = CreateFileConfirmed(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, row.disposition,
                                   FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(row.error, GetLastError());
    EXPECT_EQ(row.opens, h != INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) {
      LARGE_INTEGER zero = {};
      SetFilePointerEx(h, zero, nullptr, FILE_END);
      DWORD put = 0;
      EXPECT_TRUE(WriteFile(h, "+", 1, &put, nullptr));
      CloseHandle(h);
    }
    EXPECT_EQ(row.content, rvtest::ReadFileBytes(path));
  }
}

// A handle answers the path meant in any of its spellings, and no other path.
TEST(IsFinalPath, AnswersThePathMeantInAnySpelling) {
  std::wstring dir = rvtest::FreshDir("final_path");
  ASSERT_TRUE(CreateDirectoryW((dir + L"\\Sub").c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(dir + L"\\Sub\\f.txt", "f"));
  HANDLE file = CreateFileW((dir + L"\\Sub\\f.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE folder = CreateFileW((dir + L"\\Sub").c_str(), FILE_LIST_DIRECTORY, 7, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  ASSERT_NE(INVALID_HANDLE_VALUE, folder);
  std::wstring upper = dir + L"\\SUB\\F.TXT", slashes = dir + L"/Sub/f.txt";
  const struct {
    const char* name;
    HANDLE h;
    std::wstring meant;
    bool answers;
  } rows[] = {
      {"as opened", file, dir + L"\\Sub\\f.txt", true},
      {"other case", file, upper, true},
      {"slashes", file, slashes, true},
      {"dots", file, dir + L"\\Sub\\.\\..\\Sub\\f.txt", true},
      {"long prefix", file, L"\\\\?\\" + dir + L"\\Sub\\f.txt", true},
      {"another file", file, dir + L"\\Sub\\g.txt", false},
      {"its folder", file, dir + L"\\Sub", false},
      {"a folder", folder, dir + L"\\Sub", true},
      {"a folder, trailing separator", folder, dir + L"\\Sub\\", true},
      {"a folder's parent", folder, dir, false},
      {"nothing meant", folder, L"", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.answers, IsFinalPath(row.h, row.meant));
  }
  CloseHandle(file);
  CloseHandle(folder);
}

// One file, an empty folder, a link itself; never a link's target, nor anything behind a link
// planted above.
TEST(DeleteFileConfirmed, DeletesWhatWasMeantAndNothingBehindALink) {
  PlantedLinks planted("confirmed_delete");
  ASSERT_TRUE(planted.made());
  const struct {
    const char* name;
    std::wstring path;  // below inside
    bool deleted;
    DWORD error;
  } rows[] = {
      {"a file", L"plain.txt", true, ERROR_SUCCESS},
      {"a read-only file", L"ro.txt", true, ERROR_SUCCESS},
      {"an empty folder", L"empty", true, ERROR_SUCCESS},
      {"a folder with a file", L"full", false, ERROR_DIR_NOT_EMPTY},
      {"nothing there", L"none.txt", false, ERROR_FILE_NOT_FOUND},
      {"a file behind a link above", Up(L"keep.txt"), false, kErrorLinkOnPath},
      {"a folder behind a link above", Up(L"tree"), false, kErrorLinkOnPath},
      {"a link to a file", PlantedLinks::kFile, LinksOpenThemselves(),
       LinksOpenThemselves() ? ERROR_SUCCESS : kErrorLinkOnPath},
  };
  ASSERT_TRUE(rvtest::WriteFileBytes(planted.At(L"plain.txt"), "p"));
  ASSERT_TRUE(rvtest::WriteFileBytes(planted.At(L"ro.txt"), "r"));
  ASSERT_TRUE(SetFileAttributesW(planted.At(L"ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(CreateDirectoryW(planted.At(L"empty").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(planted.At(L"full").c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(planted.At(L"full\\x"), "x"));
  for (bool wide : {true, false}) {
    for (const auto& row : rows) {
      if (!wide && row.deleted) continue;  // gone in the first round
      SCOPED_TRACE(std::string(row.name) + (wide ? ", wide" : ", narrow"));
      std::wstring path = planted.At(row.path);
      bool deleted = wide ? DeleteFileConfirmed(path) : DeleteFileConfirmed(Narrow(path));
      DWORD error = GetLastError();
      EXPECT_EQ(row.deleted, deleted);
      if (!row.deleted) {
        EXPECT_EQ(row.error, error);
      }
      EXPECT_EQ(row.path == L"none.txt" ? false : !row.deleted, Exists(path));
      EXPECT_TRUE(planted.OutsideUntouched());
    }
  }
}

// A rename lands where it was meant or not at all: a link planted as the target's folder or in
// the source's path is refused, and an existing target that is a link is replaced itself.
TEST(MoveFileConfirmed, RenamesOnlyWhereMeant) {
  const struct {
    const char* name;
    std::wstring from, to;  // below inside
    bool replace;
    bool moved;
    DWORD error;
  } rows[] = {
      {"within a folder", L"a.txt", L"b.txt", false, true, ERROR_SUCCESS},
      {"into a subfolder", L"a.txt", L"sub\\b.txt", false, true, ERROR_SUCCESS},
      {"over a file, replacing", L"a.txt", L"old.txt", true, true, ERROR_SUCCESS},
      {"over a file, not replacing", L"a.txt", L"old.txt", false, false, ERROR_ALREADY_EXISTS},
      {"into a folder that is a link", L"a.txt", Up(L"moved.txt"), true, false, kErrorLinkOnPath},
      {"into a folder below a link", L"a.txt", Up(L"tree\\moved.txt"), true, false, kErrorLinkOnPath},
      {"from behind a link", Up(L"keep.txt"), L"taken.txt", true, false, kErrorLinkOnPath},
      {"from a link to a file", PlantedLinks::kFile, L"taken.txt", true, false, kErrorLinkOnPath},
      {"over a link to a file, replacing", L"a.txt", PlantedLinks::kFile, true, true, ERROR_SUCCESS},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PlantedLinks planted("confirmed_move");
    ASSERT_TRUE(planted.made());
    ASSERT_TRUE(CreateDirectoryW(planted.At(L"sub").c_str(), nullptr));
    ASSERT_TRUE(rvtest::WriteFileBytes(planted.At(L"a.txt"), "moving"));
    ASSERT_TRUE(rvtest::WriteFileBytes(planted.At(L"old.txt"), "old"));
    std::string before = rvtest::ReadFileBytes(planted.At(row.from));
    bool moved = MoveFileConfirmed(planted.At(row.from), planted.At(row.to), row.replace);
    DWORD error = GetLastError();
    EXPECT_EQ(row.moved, moved);
    if (row.moved) {
      EXPECT_FALSE(Exists(planted.At(row.from)));
      EXPECT_EQ("moving", rvtest::ReadFileBytes(planted.At(row.to)));
    } else {
      EXPECT_EQ(row.error, error);
      EXPECT_EQ(before, rvtest::ReadFileBytes(planted.At(row.from))) << "the source stays";
    }
    EXPECT_TRUE(planted.OutsideUntouched());
  }
}

// A tree with links planted in it, as it, or above it: everything of the tree that is no link
// goes, the links' targets keep every entry, and a link is removed itself where the system can
// open one itself.
TEST(DeleteTreeConfirmed, RemovesLinksItselfAndNeverTheirTargets) {
  enum Plant { kNone, kFolderInside, kFileInside, kRootIsLink, kLinkAbove, kMissing };
  const struct {
    const char* name;
    Plant plant;
    std::wstring root;  // below inside
  } rows[] = {
      {"a plain tree", kNone, L"tree"},
      {"a folder link inside", kFolderInside, L"tree"},
      {"a file link inside", kFileInside, L"tree"},
      {"the root a link", kRootIsLink, PlantedLinks::kFolder},
      {"a level above the root a link", kLinkAbove, Up(L"tree")},
      {"no tree", kMissing, L"none"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    PlantedLinks planted("confirmed_tree");
    ASSERT_TRUE(planted.made());
    std::wstring tree = planted.At(L"tree");
    ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((tree + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\a.txt", "a"));
    ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\sub\\b.txt", "b"));
    std::wstring link = tree + L"\\sub\\link";
    helperstest::ScopedFolderLink folderLink(row.plant == kFolderInside ? link : L"", planted.outside());
    helperstest::ScopedFileLink fileLink(row.plant == kFileInside ? link : L"",
                                         planted.outside() + L"\\keep.txt");
    ASSERT_TRUE(row.plant != kFolderInside || folderLink.made());
    ASSERT_TRUE(row.plant != kFileInside || fileLink.made());

    bool linkInside = row.plant == kFolderInside || row.plant == kFileInside;
    bool linkMet = linkInside || row.plant == kRootIsLink || row.plant == kLinkAbove;
    bool removable = !linkMet || (LinksOpenThemselves() && row.plant != kLinkAbove);
    EXPECT_EQ(removable, DeleteTreeConfirmed(planted.At(row.root)));
    if (!removable) {
      EXPECT_EQ(kErrorLinkOnPath, GetLastError());
    }
    EXPECT_TRUE(planted.OutsideUntouched());
    if (row.plant == kNone) {
      EXPECT_FALSE(Exists(tree));
    }
    if (linkInside) {
      // Everything but the link and the folders above it went.
      EXPECT_FALSE(Exists(tree + L"\\a.txt"));
      EXPECT_FALSE(Exists(tree + L"\\sub\\b.txt"));
      EXPECT_EQ(!removable, Exists(link));
      EXPECT_EQ(!removable, Exists(tree));
    }
    if (row.plant == kRootIsLink || row.plant == kLinkAbove) {
      EXPECT_TRUE(Exists(tree + L"\\sub\\b.txt")) << "the real tree was not the one named";
      EXPECT_EQ(!removable, Exists(planted.At(row.root)));
    }
  }
}

// Folders the installer made and holds are deleted through their holds, which then let go.
TEST(DeleteTreeConfirmed, DeletesHeldFoldersThroughTheirHolds) {
  std::wstring base = rvtest::FreshDir("confirmed_tree_held");
  std::wstring tree = base + L"\\tree";
  ASSERT_TRUE(MakeProtectedPath(tree + L"\\made\\deeper"));
  ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\made\\deeper\\f.txt", "f"));
  ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\made\\g.txt", "g"));
  ASSERT_NE(nullptr, HeldFolderHandle(tree + L"\\made"));
  EXPECT_TRUE(DeleteTreeConfirmed(tree));
  EXPECT_FALSE(Exists(tree));
  for (const wchar_t* held : {L"", L"\\made", L"\\made\\deeper"}) {
    EXPECT_EQ(nullptr, HeldFolderHandle(tree + held)) << Narrow(held);
  }
  EXPECT_NE(nullptr, HeldFolderHandle(base)) << "the levels above stay held";
}
