// Links planted where a user could plant them while the installer works: in tmp_download before
// the finish deletes it, as a desktop shortcut, as the desktop itself; and the levels the install
// holds, which cannot be renamed while it runs. Nothing outside the install folder changes.
#include <winsock2.h>
#include <windows.h>
#include <shlobj.h>

#include <memory>

#include "install_checks.h"
#include "install_fixture.h"
#include "resource.h"
#include "scratch_files.h"
#include "test_paths.h"

namespace e2e {
namespace {

std::wstring DesktopPath() {
  wchar_t path[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
  return path;
}

// The same folder through drive Z: (the host's root), where the host's tools plant links.
std::wstring ThroughDriveZ(const std::wstring& path) {
  typedef char*(CDECL * UnixName)(const wchar_t*);
  auto unixName = reinterpret_cast<UnixName>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  char* name = unixName ? unixName(path.c_str()) : nullptr;
  if (!name) return L"";
  std::wstring z = rvtest::WinPath(name);
  HeapFree(GetProcessHeap(), 0, name);
  return z;
}

// The desktop folder set aside and a link to `target` in its place while it lives.
class DesktopAsLink {
 public:
  explicit DesktopAsLink(const std::wstring& target)
      : desktop_(DesktopPath()), aside_(desktop_ + L".aside") {
    std::wstring host = ThroughDriveZ(desktop_);
    moved_ = !host.empty() && MoveFileW(desktop_.c_str(), aside_.c_str()) != 0;
    if (moved_) link_.reset(new helperstest::ScopedFolderLink(host, target));
  }
  ~DesktopAsLink() {
    link_.reset();
    if (moved_) MoveFileW(aside_.c_str(), desktop_.c_str());
  }
  bool made() const { return moved_ && link_ && link_->made(); }

 private:
  std::wstring desktop_, aside_;
  bool moved_ = false;
  std::unique_ptr<helperstest::ScopedFolderLink> link_;
};

std::string OutsideState(const std::wstring& outside) {
  std::string state;
  for (const std::wstring& n : helperstest::ListNames(outside)) {
    state += std::string(n.begin(), n.end()) + "=" + rvtest::ReadFileBytes(outside + L"\\" + n) + ";";
  }
  return state;
}

}  // namespace

// Each row plants a link in one role a user could give it and installs. The finish deletes
// tmp_download through handles: a link planted in it is refused (Wine follows every link it
// opens, so it cannot remove one by itself) and stays with tmp_download, its target untouched,
// everything else of tmp_download gone. A shortcut that is a link is not written through; the
// other shortcuts are made. A desktop that is a link gets no shortcut at all. Every row installs
// the whole tree, and the folder the links point to stays as it was.
TEST_F(Install, LinksPlantedInTheirRolesAreNeverWrittenOrDeletedThrough) {
  enum Role { kFileInTmpDownload, kFolderInTmpDownload, kShortcut, kDesktop };
  const struct {
    const char* name;
    Role role;
  } rows[] = {
      {"a file link in tmp_download before the finish", kFileInTmpDownload},
      {"a folder link in tmp_download before the finish", kFolderInTmpDownload},
      {"a shortcut that is a link", kShortcut},
      {"the desktop a link", kDesktop},
  };
  const std::wstring base = folder.substr(0, folder.rfind(L'\\'));
  const std::wstring outside = base + L"\\outside";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(outside + L"\\keep.txt", "keep"));
  const std::string before = OutsideState(outside);
  const std::wstring playLink = L"Lumora-Emberfall.lnk";

  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StartRow(base + L"\\row" + std::to_wstring(++n));
    std::wstring tmp = folder + L"\\tmp_download";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(tmp.c_str(), nullptr));
    std::unique_ptr<helperstest::ScopedFileLink> fileLink;
    std::unique_ptr<helperstest::ScopedFolderLink> folderLink;
    std::unique_ptr<DesktopAsLink> desktop;
    std::wstring planted;
    if (row.role == kFileInTmpDownload) {
      planted = tmp + L"\\planted.dat";
      fileLink.reset(new helperstest::ScopedFileLink(planted, outside + L"\\keep.txt"));
      ASSERT_TRUE(fileLink->made());
    } else if (row.role == kFolderInTmpDownload) {
      planted = tmp + L"\\planted";
      folderLink.reset(new helperstest::ScopedFolderLink(planted, outside));
      ASSERT_TRUE(folderLink->made());
    } else if (row.role == kShortcut) {
      planted = ThroughDriveZ(DesktopPath()) + L"\\" + playLink;
      fileLink.reset(new helperstest::ScopedFileLink(planted, outside + L"\\keep.txt"));
      ASSERT_TRUE(fileLink->made());
    } else {
      desktop.reset(new DesktopAsLink(outside));
      ASSERT_TRUE(desktop->made());
    }

    Installer in;
    START_INSTALL(in);
    ASSERT_TRUE(in.WaitReady()) << "status: " << testing::PrintToString(in.Text(IDC_STATUS));
    ASSERT_TRUE(WaitFor([&] { return Count(EventIds(), "DL_Ready2Play") >= 1; }, 30000));
    if (row.role == kFileInTmpDownload || row.role == kFolderInTmpDownload) {
      // The finish has been through tmp_download when its status file is gone.
      // The shortcuts come after the deletion, the web shortcut of the forum last.
      ASSERT_TRUE(WaitFor([&] { return Exists(DesktopPath() + L"\\Lumora-互通版.url"); }, 30000));
      EXPECT_EQ(std::vector<std::wstring>{planted.substr(tmp.size() + 1)}, helperstest::ListNames(tmp))
          << "only the link is left of tmp_download";
      EXPECT_TRUE(Exists(planted));
      ExpectShortcuts(folder);
    } else {
      ASSERT_TRUE(WaitFor([&] { return !Exists(tmp); }, 30000));
      ExpectInstalledTree(folder);
      if (row.role == kShortcut) {
        EXPECT_TRUE(Exists(planted)) << "the planted link stays";
      }
    }
    ExpectUninstallList(folder);
    EXPECT_EQ(before, OutsideState(outside)) << "something outside the install folder changed";
  }
}

// The install folder and every level above it are held from the moment Install has checked them:
// while the install runs (here held at its extraction), no level can be renamed (error 32); once
// the product has ended, each can.
TEST_F(Install, TheLevelsTheInstallHoldsCannotBeRenamedWhileItRuns) {
  const std::wstring base = folder.substr(0, folder.rfind(L'\\'));
  const std::vector<std::wstring> levels = {folder, folder + L"\\tmp_download", base};
  auto renameError = [](const std::wstring& level) -> DWORD {
    std::wstring away = level + L".away";
    if (!MoveFileW(level.c_str(), away.c_str())) return GetLastError();
    MoveFileW(away.c_str(), level.c_str());
    return 0;
  };
  {
    Installer in;
    in.Hold("extraction-step");
    START_INSTALL(in);
    ASSERT_TRUE(WaitFor([&] { return in.Reached("extraction-step") > 0; }, 120000));
    for (const std::wstring& level : levels) {
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), renameError(level))
          << testing::PrintToString(level);
    }
    in.Release("extraction-step");
    ExpectInstalled(in);
  }
  for (const std::wstring& level : {folder, base}) {
    EXPECT_TRUE(WaitFor([&] { return renameError(level) == 0; }, 10000)) << testing::PrintToString(level);
  }
}

}  // namespace e2e
