// The registry of held folders: each open without delete sharing until released or the process ends.
#include "helpers/FolderHold.h"

#include <mutex>

#include "helpers/ConfirmedFile.h"
#include "helpers/ProtectedFolder.h"

namespace {

// One open folder. Its handle stays owned by the registry until TakeHeldFolder, ReleaseFolderHold,
// RemoveHeldTree or ReleaseHeldFolders closes it; deletable records whether it was opened with
// DELETE access.
struct Hold {
  std::wstring path;  // as MeantPath gives it
  HANDLE handle;
  bool deletable;
};

// Never destroyed: a thread may still walk folders while the process ends.
std::recursive_mutex& Lock() {
  // Recursive because DeleteHeldFolder calls TakeHeldFolder while it already holds this lock.
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

std::vector<Hold>& Holds() {
  // Never freed, for the same reason as the lock.
  static std::vector<Hold>* holds = new std::vector<Hold>;
  return *holds;
}

// Ordinal and case-insensitive (the TRUE argument), with no locale rules: "C:\App" and "c:\app"
// match.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Under the lock.
std::vector<Hold>::iterator Find(const std::wstring& meant) {
  std::vector<Hold>& holds = Holds();
  // A linear search where the first match wins. Every path that adds a hold first checks Held or
  // has just taken the old hold away, so a path is never listed twice.
  for (auto it = holds.begin(); it != holds.end(); ++it)
    if (SamePath(it->path, meant)) return it;
  return holds.end();
}

bool Held(const std::wstring& meant) { return Find(meant) != Holds().end(); }

// Sets the thread's last error and returns false, so a caller can fail in one statement.
bool Fail(DWORD error) {
  SetLastError(error);
  return false;
}

// Opens one level as a hold and confirms it: a folder, not a link, and the level meant.
bool HoldLevel(const std::wstring& level, bool deletable) {
  // Takes no lock itself: every caller already holds the registry's lock when this appends.
  DWORD access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
  if (deletable) access |= DELETE;
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, so the attribute test
  // below can see it. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
  HANDLE h = CreateFileW(level.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD attributes = 0;
  DWORD error = ERROR_SUCCESS;
  if (!AttributesOf(h, &attributes)) {
    error = GetLastError();
  } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsFinalPath(h, level)) {
    error = kErrorLinkOnPath;
  } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = ERROR_DIRECTORY;
  }
  // Any failure closes the handle before the error is set, so nothing is registered and the caller
  // sees the reason.
  if (error != ERROR_SUCCESS) {
    CloseHandle(h);
    return Fail(error);
  }
  Holds().push_back({level, h, deletable});
  return true;
}

// Every level of a full path, from its root ("C:\" or "\\server\share") down to itself.
std::vector<std::wstring> Levels(const std::wstring& full) {
  std::vector<std::wstring> levels;
  size_t start;
  // Worked example: "C:\a\b" gives "C:\", "C:\a" and "C:\a\b"; "\\srv\share\x" gives "\\srv\share"
  // and "\\srv\share\x". A path of neither form, such as a relative one, gives no levels.
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
    levels.push_back(full.substr(0, 3));
    start = 3;
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    size_t server = full.find(L'\\', 2);
    // "\\srv" with no share part gives no levels.
    if (server == std::wstring::npos) return levels;
    size_t share = full.find(L'\\', server + 1);
    start = share == std::wstring::npos ? full.size() : share + 1;
    levels.push_back(full.substr(0, start == full.size() ? start : share));
  } else {
    return levels;
  }
  for (size_t at = full.find(L'\\', start); at != std::wstring::npos; at = full.find(L'\\', at + 1))
    levels.push_back(full.substr(0, at));
  if (full.size() > start) levels.push_back(full);
  return levels;
}

}  // namespace

// Levels held before a failing one stay held. added names those from this call, so a caller such
// as ScopedFolderHold can let them go again.
bool HoldFolderPath(const std::wstring& path, std::vector<std::wstring>* added) {
  std::wstring full = MeantPath(path);
  std::vector<std::wstring> levels = Levels(full);
  if (levels.empty()) return Fail(ERROR_INVALID_NAME);
  // One lock for the whole walk, so two threads holding the same levels never open one level
  // twice.
  std::lock_guard<std::recursive_mutex> lock(Lock());
  for (const std::wstring& level : levels) {
    if (Held(level)) continue;
    if (!HoldLevel(level, false)) return false;
    if (added) added->push_back(level);
  }
  return true;
}

bool HoldFolderPath(const std::wstring& path) { return HoldFolderPath(path, nullptr); }

bool HoldMadeFolder(const std::wstring& path) {
  std::wstring full = MeantPath(path);
  if (full.empty()) return Fail(ERROR_INVALID_NAME);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  return Held(full) || HoldLevel(full, true);
}

bool HoldOrMakeFolder(const std::wstring& level, SECURITY_ATTRIBUTES* made) {
  std::wstring full = MeantPath(level);
  if (full.empty()) return Fail(ERROR_INVALID_NAME);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (Held(full)) return true;
  if (HoldLevel(full, false)) return true;
  DWORD error = GetLastError();
  // Only a missing folder is made; a link, a file in the way or an access error ends here with
  // HoldLevel's error.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
  // Held as found, without DELETE access: see the header.
  if (CreateDirectoryW(full.c_str(), made)) return HoldLevel(full, false);
  // Another process may have made it meanwhile: then it is judged as found.
  error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return HoldLevel(full, false);
  return Fail(error);
}

HANDLE HeldFolderHandle(const std::wstring& path) {
  std::wstring full = MeantPath(path);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = Find(full);
  return it == Holds().end() ? nullptr : it->handle;
}

HANDLE TakeHeldFolder(const std::wstring& path, bool* deletable) {
  std::wstring full = MeantPath(path);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = Find(full);
  if (it == Holds().end()) return nullptr;
  HANDLE h = it->handle;
  if (deletable) *deletable = it->deletable;
  Holds().erase(it);
  return h;
}

bool ReleaseFolderHold(const std::wstring& path) {
  HANDLE h = TakeHeldFolder(path, nullptr);
  if (!h) return false;
  CloseHandle(h);
  return true;
}

// The lock is taken before TakeHeldFolder, so no other thread can hold the folder between taking
// its hold and deleting it.
bool DeleteHeldFolder(const std::wstring& path) {
  std::wstring full = MeantPath(path);
  std::lock_guard<std::recursive_mutex> lock(Lock());
  bool deletable = false;
  HANDLE h = TakeHeldFolder(full, &deletable);
  if (!h) return DeleteFileConfirmed(full);
  // A hold without DELETE access cannot delete. It is closed first because it shares no deletion,
  // which would make the separate delete fail.
  if (!deletable) {
    CloseHandle(h);
    if (DeleteFileConfirmed(full)) return true;
    DWORD error = GetLastError();
    // A failed delete puts the hold back; the saved error is restored because HoldLevel may
    // overwrite it.
    HoldLevel(full, false);
    return Fail(error);
  }
  if (DeleteByHandle(h)) {
    CloseHandle(h);
    SetLastError(ERROR_SUCCESS);
    return true;
  }
  DWORD error = GetLastError();
  // The same handle goes back into the registry, so the folder stays held after a failed delete.
  Holds().push_back({full, h, true});
  return Fail(error);
}

bool RemoveHeldTree(const std::wstring& path) {
  std::wstring full = MeantPath(path);
  // The tree is deleted before the lock is taken. The error is saved first because the CloseHandle
  // calls below may change it.
  bool removed = DeleteTreeConfirmed(full);
  DWORD error = GetLastError();
  // Whatever is left below goes unheld, as the header promises.
  std::lock_guard<std::recursive_mutex> lock(Lock());
  std::vector<Hold>& holds = Holds();
  // A hold is inside when it is the folder itself or starts with its path plus a backslash: for
  // "C:\app", "C:\app\x" is inside and "C:\apple" is not.
  std::wstring below = full.back() == L'\\' ? full : full + L'\\';
  for (auto it = holds.begin(); it != holds.end();) {
    bool inside = SamePath(it->path, full) ||
                  (it->path.size() > below.size() &&
                   SamePath(it->path.substr(0, below.size()), below));
    if (inside) {
      CloseHandle(it->handle);
      it = holds.erase(it);
    } else {
      ++it;
    }
  }
  SetLastError(removed ? ERROR_SUCCESS : error);
  return removed;
}

void ReleaseHeldFolders() {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  // Every handle is closed, including any a caller got from HeldFolderHandle.
  for (const Hold& hold : Holds()) CloseHandle(hold.handle);
  Holds().clear();
}

// added_ is declared before ok_, so it is already constructed when HoldFolderPath fills it.
ScopedFolderHold::ScopedFolderHold(const std::wstring& path) : ok_(HoldFolderPath(path, &added_)) {}

ScopedFolderHold::~ScopedFolderHold() {
  // The last error is saved around the releases, so a failed ok() still reports HoldFolderPath's
  // error. Levels added before a failure are released too.
  DWORD error = GetLastError();
  for (const std::wstring& level : added_) ReleaseFolderHold(level);
  SetLastError(error);
}
