// Install folders with a link planted on the way or inside: the install never writes, nor
// deletes, through it; a folder without links installs as before. Nothing outside the install
// folder changes.
#include <map>
#include <memory>

#include "install_fixture.h"
#include "resource.h"
#include "scratch_files.h"
#include "test_paths.h"

namespace e2e {
namespace {

// Every file below root by relative path, with its bytes; links are listed, not entered.
void ReadFiles(const std::wstring& root, const std::wstring& rel, std::map<std::wstring, std::string>* out) {
  WIN32_FIND_DATAW e;
  HANDLE s = FindFirstFileW((root + rel + L"\\*").c_str(), &e);
  if (s == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = e.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = rel + L"\\" + name;
    if (e.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      (*out)[path] = "(link)";
    } else if (e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      (*out)[path] = "(folder)";
      ReadFiles(root, path, out);
    } else {
      (*out)[path] = rvtest::ReadFileBytes(root + path);
    }
  } while (FindNextFileW(s, &e));
  FindClose(s);
}

std::map<std::wstring, std::string> Files(const std::wstring& root) {
  std::map<std::wstring, std::string> files;
  ReadFiles(root, L"", &files);
  return files;
}

// The first folder of the package's tree, where the extraction goes through.
std::wstring FirstTreeFolder() {
  for (const PackageFile& f : Package().installed) {
    size_t slash = f.rel.find(L'\\');
    if (slash != std::wstring::npos) return f.rel.substr(0, slash);
  }
  return L"";
}

}  // namespace

// Each row plants its link (or none), installs, and says what became of the install. A link as a
// level of the path (or as its tmp_download) is the folder's error of the set-up: the folder
// dialog, no start, nothing made or fetched. A link inside the existing folder, where the archive
// has a folder, stops the extraction as a target in the way ("41" and a pause) with the checked
// archive kept. The folder the links point to, outside, stays as it was in every row, and so does
// the link itself.
TEST_F(Install, AFolderWithALinkOnTheWayOrInsideIsNeverWrittenThrough) {
  enum Outcome { kInstalled, kFolderDialog, kTargetPaused };
  const std::wstring inner = FirstTreeFolder();
  ASSERT_FALSE(inner.empty());
  const struct {
    const char* name;
    std::wstring installAt;  // below the scratch folder
    std::wstring link;       // the link to plant there ("" for none), to the folder outside
    bool existing;           // the install folder is there before Install
    Outcome outcome;
  } rows[] = {
      {"a fresh folder", L"\\fresh\\Lumora 游戏", L"", false, kInstalled},
      {"an existing folder", L"\\existing", L"", true, kInstalled},
      {"a link as a level of the path", L"\\link\\Lumora 游戏", L"\\link", false, kFolderDialog},
      {"a link as its tmp_download", L"\\tmp_link", L"\\tmp_link\\tmp_download", true, kFolderDialog},
      {"a link inside the existing folder", L"\\inside", L"\\inside\\" + inner, true, kTargetPaused},
  };
  const std::wstring base = folder.substr(0, folder.rfind(L'\\'));
  const std::wstring outside = base + L"\\outside";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(outside + L"\\keep.txt", "keep"));
  ASSERT_TRUE(CreateDirectoryW((outside + L"\\tmp_download").c_str(), nullptr));
  ASSERT_TRUE(rvtest::WriteFileBytes(outside + L"\\tmp_download\\downinfo.ini", "another's"));
  const auto before = Files(outside);

  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    StartRow(base + row.installAt);
    if (row.existing) {
      ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    }
    std::unique_ptr<helperstest::ScopedFolderLink> link;
    if (!row.link.empty()) {
      link.reset(new helperstest::ScopedFolderLink(base + row.link, outside));
      ASSERT_TRUE(link->made());
    }
    Installer in;
    if (row.outcome == kFolderDialog) {
      HWND dialog = ClickInstallForTheFolderDialog(in, folder);
      ASSERT_TRUE(dialog) << "no folder dialog";
      ExpectCancelledWithoutAStart(in, dialog);
    } else if (row.outcome == kTargetPaused) {
      START_INSTALL(in);
      EXPECT_EQ((std::vector<std::string>{"41"}), WaitErrorTypes(1, 120000));
      ASSERT_TRUE(in.WaitPaused(20000));
      EXPECT_EQ(Package().archiveSize,
                static_cast<long long>(rvtest::ReadFileBytes(folder + L"\\tmp_download\\lumora.7z").size()))
          << "the checked archive is gone";
      EXPECT_EQ(0, Count(EventIds(), "DL_Ready2Play"));
    } else {
      START_INSTALL(in);
      ExpectInstalled(in);
    }
    if (link) {
      EXPECT_TRUE(Exists(base + row.link)) << "the link was deleted";
    }
    EXPECT_EQ(before, Files(outside)) << "something outside the install folder changed";
  }
}

}  // namespace e2e
