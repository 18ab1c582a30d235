// Deleting a folder tree through handles: each entry opened relative to its folder's handle.
#include "helpers/ConfirmedFile.h"

#include <vector>

#include "helpers/FolderHold.h"
#include "helpers/ProtectedFolder.h"
#include "helpers/RelativeOpen.h"

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
const DWORD kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

bool IsFolderHandle(HANDLE h) {
  DWORD attributes;
  return AttributesOf(h, &attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring Child(const std::wstring& folder, const std::wstring& name) {
  return folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

// The handle of a held folder where the hold can delete it (the hold is then dropped); nullptr
// otherwise, after dropping a hold without DELETE access, which the entry's own open would meet.
HANDLE DeletableHold(const std::wstring& path) {
  bool deletable = false;
  HANDLE h = TakeHeldFolder(path, &deletable);
  if (h && !deletable) {
    CloseHandle(h);
    h = nullptr;
  }
  return h;
}

bool EmptyFolder(HANDLE folder, const std::wstring& path);

// Deletes what `h` names (already confirmed), emptying it first when it is a real folder.
bool DeleteConfirmed(HANDLE h, const std::wstring& path) {
  if (!IsLinkHandle(h) && IsFolderHandle(h) && !EmptyFolder(h, path)) return false;
  return DeleteByHandle(h);
}

// One entry of a folder being emptied: a held folder through its hold, any other entry opened
// relative to its folder's handle and confirmed.
bool DeleteEntry(HANDLE folder, const std::wstring& folderPath, const FolderEntry& entry) {
  std::wstring path = Child(folderPath, entry.name);
  HANDLE h = DeletableHold(path);
  if (!h) {
    DWORD access = kDeleteAccess;
    if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) access |= FILE_LIST_DIRECTORY;
    h = OpenRelative(folder, entry.name, access, kShareAll, false);
    if (h == INVALID_HANDLE_VALUE) return false;
    // A link opened itself answers its own path; a link the system followed (Wine) answers its
    // target's, and is left with the target untouched.
    if (!IsFinalPath(h, path)) {
      CloseHandle(h);
      SetLastError(kErrorLinkOnPath);
      return false;
    }
  }
  bool deleted = DeleteConfirmed(h, path);
  DWORD error = GetLastError();
  CloseHandle(h);  // the entry goes now, before its folder is deleted
  SetLastError(error);
  return deleted;
}

bool EmptyFolder(HANDLE folder, const std::wstring& path) {
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, &entries)) return false;
  // One entry that cannot go (a file another program holds open) must not keep the others.
  DWORD firstError = ERROR_SUCCESS;
  for (const FolderEntry& entry : entries) {
    if (!DeleteEntry(folder, path, entry) && firstError == ERROR_SUCCESS) {
      firstError = GetLastError();
      if (firstError == ERROR_SUCCESS) firstError = ERROR_DIR_NOT_EMPTY;
    }
  }
  SetLastError(firstError);
  return firstError == ERROR_SUCCESS;
}

}  // namespace

bool DeleteTreeConfirmed(const std::wstring& root) {
  std::wstring full = MeantPath(root);
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  HANDLE h = DeletableHold(full);
  if (!h) {
    h = CreateFileW(full.c_str(), kDeleteAccess | FILE_LIST_DIRECTORY, kShareAll, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    DWORD error = ERROR_SUCCESS;
    if (!IsFinalPath(h, full)) {
      error = kErrorLinkOnPath;
    } else if (!IsLinkHandle(h) && !IsFolderHandle(h)) {
      error = ERROR_DIRECTORY;
    }
    if (error != ERROR_SUCCESS) {
      CloseHandle(h);
      SetLastError(error);
      return false;
    }
  }
  bool deleted = DeleteConfirmed(h, full);
  DWORD error = GetLastError();
  CloseHandle(h);
  SetLastError(deleted ? ERROR_SUCCESS : error);
  return deleted;
}
