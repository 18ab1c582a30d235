// Deleting a folder tree; junctions and symbolic links are removed, never followed.
#include "helpers/FileHelpers.h"

#include <winsock2.h>
#include <windows.h>

namespace {

// Removes a junction or symbolic link itself. The open handle must show the link and not its
// target: a system that resolves links when opening would otherwise delete the target's folder.
bool RemoveLinkItself(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  bool isLink = GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
                (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  bool removed = false;
  if (isLink) {
    FILE_DISPOSITION_INFO dispose = {TRUE};
    removed = SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose) != 0;
  }
  CloseHandle(h);
  return removed;
}

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

}  // namespace

bool DeleteDirectoryTree(std::string folder) {
  if (folder.empty()) return false;
  DWORD own = GetFileAttributesA(folder.c_str());
  if (own != INVALID_FILE_ATTRIBUTES && IsLink(own)) return RemoveLinkItself(folder);

  std::string dir = folder;
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  // One entry that cannot go (a file another program holds open) must not keep the others,
  // the large archive among them: every entry is tried, and any failure is reported at the end.
  bool ok = true;
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA((dir + "*.*").c_str(), &entry);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = entry.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = dir + name;
      bool deleted;
      if (IsLink(entry.dwFileAttributes)) {
        deleted = RemoveLinkItself(full);
      } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        deleted = DeleteDirectoryTree(full);
      } else {
        // Read-only files are deletable once their attributes are cleared.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        deleted = DeleteFileA(full.c_str()) != 0;
      }
      ok = ok && deleted;
    } while (FindNextFileA(search, &entry));
    FindClose(search);
  }
  if (ok) ok = RemoveDirectoryA(folder.c_str()) != 0;
  return ok;
}
