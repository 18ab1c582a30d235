// Held folders: no level of a held path can be renamed until the hold is let go; a link or a
// level that is not the one meant is refused; a held folder is removed through its hold.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// Renames a level away and back; the error of the first rename (0 when it went).
DWORD RenameAwayError(const std::wstring& level) {
  std::wstring away = level + L".away";
  if (!MoveFileW(level.c_str(), away.c_str())) return GetLastError();
  MoveFileW(away.c_str(), level.c_str());
  return 0;
}

}  // namespace

// However a path came to be held (held as found, or walked and partly made by the installer),
// none of its levels can be renamed while it is held (error 32: the hold shares no deletion), and
// each can once the holds are let go.
TEST(FolderHold, HeldLevelsCannotBeRenamedUntilReleased) {
  const struct {
    const char* name;
    std::function<bool(const std::wstring&)> hold;
    bool makes;
  } rows[] = {
      {"HoldFolderPath", [](const std::wstring& p) { return HoldFolderPath(p); }, false},
      {"MakeProtectedPath, every level there", [](const std::wstring& p) { return MakeProtectedPath(p); }, false},
      {"MakeProtectedPath, levels made", [](const std::wstring& p) { return MakeProtectedPath(p); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring base = rvtest::FreshDir("hold_rename");
    std::wstring path = base + L"\\a\\b\\c";
    if (!row.makes) {
      ASSERT_TRUE(CreateDirectoryW((base + L"\\a").c_str(), nullptr));
      ASSERT_TRUE(CreateDirectoryW((base + L"\\a\\b").c_str(), nullptr));
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    }
    ASSERT_TRUE(row.hold(path));
    for (const std::wstring& level : {path, base + L"\\a\\b", base + L"\\a", base}) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), RenameAwayError(level)) << Narrow(level);
      EXPECT_NE(nullptr, HeldFolderHandle(level)) << Narrow(level);
    }
    // What the product does in a held folder still works: a later open that shares deletion and
    // asks for none, and files made and deleted inside.
    HANDLE again = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, 7, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, again);
    if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
    EXPECT_TRUE(rvtest::WriteFileBytes(path + L"\\f.txt", "f"));
    EXPECT_TRUE(DeleteFileConfirmed(path + L"\\f.txt"));

    ReleaseHeldFolders();
    for (const std::wstring& level : {path, base + L"\\a\\b", base + L"\\a"}) {
      EXPECT_EQ(0u, RenameAwayError(level)) << Narrow(level);
      EXPECT_EQ(nullptr, HeldFolderHandle(level));
    }
  }
}

// A held folder is found by its path in any spelling.
TEST(FolderHold, HeldFolderIsFoundInAnySpelling) {
  std::wstring base = rvtest::FreshDir("hold_spelling");
  ASSERT_TRUE(CreateDirectoryW((base + L"\\Game").c_str(), nullptr));
  ASSERT_TRUE(HoldFolderPath(base + L"\\Game"));
  HANDLE h = HeldFolderHandle(base + L"\\Game");
  ASSERT_NE(nullptr, h);
  for (const std::wstring& spelling : {base + L"\\GAME", base + L"/Game/", base + L"\\x\\..\\Game"})
    EXPECT_EQ(h, HeldFolderHandle(spelling)) << Narrow(spelling);
  EXPECT_EQ(nullptr, HeldFolderHandle(base + L"\\Gam"));
}

// A hold is refused where a level is a link, is not the level meant, is a file, or is missing.
TEST(FolderHold, RefusesLinksFilesAndMissingLevels) {
  PlantedLinks planted("hold_refusals");
  ASSERT_TRUE(planted.made());
  ASSERT_TRUE(rvtest::WriteFileBytes(planted.At(L"file"), "f"));
  const struct {
    const char* name;
    std::wstring path;  // below inside
    std::vector<DWORD> errors;
  } rows[] = {
      {"a link as a level above", std::wstring(PlantedLinks::kUp) + L"\\tree", {kErrorLinkOnPath}},
      {"the folder itself a link", PlantedLinks::kFolder, {kErrorLinkOnPath}},
      {"a file", L"file", {ERROR_DIRECTORY}},
      {"a file as a level above", L"file\\sub", {ERROR_PATH_NOT_FOUND, ERROR_DIRECTORY}},
      {"missing", L"none", {ERROR_FILE_NOT_FOUND}},
      {"missing level above", L"none\\sub", {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool made : {false, true}) {
      SCOPED_TRACE(made ? "HoldMadeFolder" : "HoldFolderPath");
      std::wstring path = planted.At(row.path);
      EXPECT_FALSE(made ? HoldMadeFolder(path) : HoldFolderPath(path));
      DWORD error = GetLastError();
      EXPECT_NE(row.errors.end(), std::find(row.errors.begin(), row.errors.end(), error)) << error;
      EXPECT_EQ(nullptr, HeldFolderHandle(path));
      ReleaseHeldFolders();
    }
  }
  EXPECT_TRUE(planted.OutsideUntouched());
}

// A tree the installer made is removed through its holds, and only the holds inside it go; a
// folder held as found is removed too.
TEST(FolderHold, RemoveHeldTreeRemovesThroughTheHolds) {
  for (bool madeHere : {true, false}) {
    SCOPED_TRACE(madeHere ? "made by the walk" : "held as found");
    std::wstring base = rvtest::FreshDir("hold_remove");
    std::wstring tree = base + L"\\tmp_download";
    if (!madeHere) {
      ASSERT_TRUE(CreateDirectoryW(tree.c_str(), nullptr));
      ASSERT_TRUE(CreateDirectoryW((tree + L"\\part").c_str(), nullptr));
      ASSERT_TRUE(HoldFolderPath(tree + L"\\part"));
    } else {
      ASSERT_TRUE(MakeProtectedPath(tree + L"\\part"));
    }
    ASSERT_TRUE(rvtest::WriteFileBytes(tree + L"\\part\\p.dat", "p"));
    ASSERT_TRUE(MakeProtectedPath(base + L"\\kept"));
    EXPECT_TRUE(RemoveHeldTree(tree));
    EXPECT_FALSE(Exists(tree));
    EXPECT_EQ(nullptr, HeldFolderHandle(tree));
    EXPECT_EQ(nullptr, HeldFolderHandle(tree + L"\\part"));
    EXPECT_NE(nullptr, HeldFolderHandle(base + L"\\kept")) << "a hold outside the tree stays";
    EXPECT_NE(nullptr, HeldFolderHandle(base));
    ReleaseHeldFolders();
  }
}

// A scoped hold lets go of the levels it held, and only those.
TEST(FolderHold, ScopedHoldReleasesOnlyWhatItHeld) {
  std::wstring base = rvtest::FreshDir("hold_scoped");
  std::wstring desktop = base + L"\\Desktop";
  ASSERT_TRUE(CreateDirectoryW(desktop.c_str(), nullptr));
  ASSERT_TRUE(HoldFolderPath(base));
  {
    ScopedFolderHold hold(desktop);
    EXPECT_TRUE(hold.ok());
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), RenameAwayError(desktop));
  }
  EXPECT_EQ(nullptr, HeldFolderHandle(desktop));
  EXPECT_EQ(0u, RenameAwayError(desktop));
  EXPECT_NE(nullptr, HeldFolderHandle(base)) << "held before the scoped hold";
  ScopedFolderHold missing(base + L"\\none");
  EXPECT_FALSE(missing.ok());
}
