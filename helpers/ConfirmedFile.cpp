// Files opened, created, renamed and deleted only once their handle answers the path meant.
#include "helpers/ConfirmedFile.h"

#include <vector>

#include "helpers/FolderHold.h"
#include "helpers/ProtectedFolder.h"
#include "helpers/RelativeOpen.h"
#include "helpers/StringConv.h"

namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share" -> "\\server\share".
std::wstring WithoutLongPrefix(std::wstring path) {
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\" + path.substr(7);
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path.substr(4);
  return path;
}

// Without trailing separators, so that "C:\" and "C:" (and a share with or without its
// separator) compare alike on both sides.
std::wstring Trimmed(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

std::wstring FinalPathOf(HANDLE h) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int tries = 0; tries < 3; ++tries) {
    DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::wstring();
    if (n < buffer.size()) return WithoutLongPrefix(std::wstring(buffer.data(), n));
    buffer.resize(n + 1);
  }
  return std::wstring();
}

bool Refused(HANDLE h) {
  CloseHandle(h);
  SetLastError(kErrorLinkOnPath);
  return false;
}

bool Creates(DWORD disposition) {
  return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

// Two handles on one volume (a rename relative to a folder's handle stays on its volume) name one
// file.
bool SameFileOnVolume(HANDLE a, HANDLE b) {
  LONGLONG x, y;
  return FileIndexOf(a, &x) && FileIndexOf(b, &y) && x == y;
}

// The folder that will hold a renamed file: its hold's handle where it is held (owned), else a
// handle of its own, confirmed and kept without delete sharing until the rename is done.
struct TargetFolder {
  HANDLE h = INVALID_HANDLE_VALUE;
  bool owned = false;
  ~TargetFolder() {
    if (owned) CloseHandle(h);
  }
  bool Open(const std::wstring& folder) {
    h = HeldFolderHandle(folder);
    if (h) return true;
    h = CreateFileW(folder.c_str(), FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    owned = true;
    if (IsLinkHandle(h) || !IsFinalPath(h, folder)) {
      SetLastError(kErrorLinkOnPath);
      return false;
    }
    return true;
  }
};

}  // namespace

std::wstring MeantPath(const std::wstring& path) {
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::wstring();
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, &full[0], nullptr);
  full.resize(n);
  full = WithoutLongPrefix(full);
  // A short (8.3) name is answered by its long name.
  if (full.find(L'~') != std::wstring::npos) {
    DWORD m = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (m > 0) {
      std::wstring longer(m, L'\0');
      m = GetLongPathNameW(full.c_str(), &longer[0], m);
      if (m > 0 && m < longer.size()) full = longer.substr(0, m);
    }
  }
  bool driveRoot = full.size() == 3 && full[1] == L':';
  if (!driveRoot) full = Trimmed(full);
  return full;
}

bool IsFinalPath(HANDLE h, const std::wstring& meant) {
  std::wstring final = Trimmed(FinalPathOf(h));
  std::wstring want = Trimmed(MeantPath(meant));
  if (final.empty() || want.empty()) return false;
  return CompareStringOrdinal(final.c_str(), static_cast<int>(final.size()), want.c_str(),
                              static_cast<int>(want.size()), TRUE) == CSTR_EQUAL;
}

bool AttributesOf(HANDLE h, DWORD* attributes) {
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return false;
  *attributes = tag.FileAttributes;
  return true;
}

bool IsLinkHandle(HANDLE h) {
  DWORD attributes;
  return AttributesOf(h, &attributes) && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

// One open of CreateFileConfirmed's, with a disposition that either only opens or only creates.
HANDLE OpenOnce(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                DWORD flagsAndAttributes) {
  bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  DWORD open = disposition == CREATE_ALWAYS       ? OPEN_ALWAYS
               : disposition == TRUNCATE_EXISTING ? OPEN_EXISTING
                                                  : disposition;
  if (Creates(disposition)) access |= DELETE;
  HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, open,
                         flagsAndAttributes | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return h;
  bool existed = open == OPEN_EXISTING ||
                 (disposition != CREATE_NEW && GetLastError() == ERROR_ALREADY_EXISTS);
  // An existing file to be written that has other names too may be another file's hard link
  // planted under this name: refused like any other link.
  // (A file this call made has no other name.)
  const DWORD writes = GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA;
  FILE_STANDARD_INFO standard;
  bool hardLink = existed && (access & writes) &&
                  GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) &&
                  standard.NumberOfLinks > 1;
  if (hardLink || IsLinkHandle(h) || !IsFinalPath(h, path)) {
    // Only what this call made goes: an existing file behind a link is left as it was.
    if (Creates(disposition) && !existed) {
      FILE_DISPOSITION_INFO dispose = {TRUE};
      SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    }
    Refused(h);
    return INVALID_HANDLE_VALUE;
  }
  if (truncate && existed) {
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
      DWORD error = GetLastError();
      CloseHandle(h);
      SetLastError(error);
      return INVALID_HANDLE_VALUE;
    }
  }
  // As CreateFileW leaves it: whether an existing file was opened.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                   ? ERROR_ALREADY_EXISTS
                   : ERROR_SUCCESS);
  return h;
}

}  // namespace

HANDLE CreateFileConfirmed(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flagsAndAttributes) {
  if (disposition != OPEN_ALWAYS && disposition != CREATE_ALWAYS)
    return OpenOnce(path, access, share, disposition, flagsAndAttributes);
  // Never an open that may create: through a link to nothing it would make the file where the link
  // points, and answer as if it had been there. An existing file is opened; a missing one is made
  // with CREATE_NEW, which a link to nothing refuses. Another thread making or removing the file
  // between the two steps is settled in a few rounds; a name that is neither is a link.
  DWORD existing = disposition == CREATE_ALWAYS ? TRUNCATE_EXISTING : OPEN_EXISTING;
  for (int round = 0; round < 3; ++round) {
    HANDLE h = OpenOnce(path, access, share, existing, flagsAndAttributes);
    if (h != INVALID_HANDLE_VALUE) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return h;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return h;
    h = OpenOnce(path, access, share, CREATE_NEW, flagsAndAttributes);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
  }
  SetLastError(kErrorLinkOnPath);
  return INVALID_HANDLE_VALUE;
}

HANDLE CreateFileConfirmed(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flagsAndAttributes) {
  return CreateFileConfirmed(StringToWString(path), access, share, disposition, flagsAndAttributes);
}

bool DeleteByHandle(HANDLE h) {
  FILE_BASIC_INFO basic = {};
  if (GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (!basic.FileAttributes) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  }
  FILE_DISPOSITION_INFO dispose = {TRUE};
  return SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

bool DeleteFileConfirmed(const std::wstring& path) {
  if (HeldFolderHandle(path)) return DeleteHeldFolder(path);
  HANDLE h = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                         kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A link opened itself answers its own path; one followed (or a level above that is a link)
  // answers its target's.
  if (!IsFinalPath(h, path)) return Refused(h);
  bool deleted = DeleteByHandle(h);
  DWORD error = GetLastError();
  CloseHandle(h);
  SetLastError(deleted ? ERROR_SUCCESS : error);
  return deleted;
}

bool DeleteFileConfirmed(const std::string& path) { return DeleteFileConfirmed(StringToWString(path)); }

bool MoveFileConfirmed(const std::wstring& from, const std::wstring& to, bool replace) {
  std::wstring target = MeantPath(to);
  size_t cut = target.rfind(L'\\');
  if (target.empty() || cut == std::wstring::npos || cut + 1 == target.size()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::wstring folder = target.substr(0, cut), leaf = target.substr(cut + 1);
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';

  HANDLE file = CreateFileW(from.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kShareAll,
                            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (IsLinkHandle(file) || !IsFinalPath(file, from)) return Refused(file);
  TargetFolder parent;
  if (!parent.Open(folder)) {
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return false;
  }
  // The rename goes by name inside the confirmed folder, which cannot be renamed meanwhile. A
  // handle keeps answering its old name after a rename under Wine, so the result is confirmed by
  // the identity of what the new name now opens.
  if (!RenameRelative(file, parent.h, leaf, replace)) {
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return false;
  }
  HANDLE landed = OpenRelative(parent.h, leaf, FILE_READ_ATTRIBUTES, kShareAll, false);
  bool same = landed != INVALID_HANDLE_VALUE && SameFileOnVolume(file, landed);
  if (landed != INVALID_HANDLE_VALUE) CloseHandle(landed);
  if (!same) {
    RenameRelative(file, nullptr, L"\\??\\" + MeantPath(from), false);
    return Refused(file);
  }
  CloseHandle(file);
  SetLastError(ERROR_SUCCESS);
  return true;
}

bool MoveFileConfirmed(const std::string& from, const std::string& to, bool replace) {
  return MoveFileConfirmed(StringToWString(from), StringToWString(to), replace);
}
