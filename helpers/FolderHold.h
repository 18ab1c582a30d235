// Holding folders open for the rest of the process: a held folder is open without delete sharing,
// so no one can rename it, remove it or replace it with a link while the installer works below it
// (a folder that is not empty cannot become a link). Any thread; the registry is locked.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

// Holds every level of `path`, from the drive root down to the folder itself. Each level is opened
// with FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
// sharing read and write but not delete, the last level never followed
// (FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT), and confirmed: not a link, and its
// final path the level's own. A level already held is kept as it is. False at the first level that
// is missing (its error), a link or not the level meant (kErrorLinkOnPath), or cannot be opened.
bool HoldFolderPath(const std::wstring& path);

// Holds one folder the installer has just made, with DELETE access added so that it can later be
// removed through this handle (RemoveHeldTree). Same checks as a level of HoldFolderPath.
// Under Wine a folder search (FindFirstFileW) opens the folder without delete sharing, and so
// fails in a folder held with DELETE access for as long as the hold lasts (on Windows it shares
// deletion): every other process, and every folder search of this one, would then find the
// folder unreadable. The installer's own walk (HoldOrMakeFolder, MakeProtectedPath) therefore
// holds the folders it makes as it holds those it finds, without DELETE; such a folder is removed
// by dropping its hold and deleting it through a handle of its own, confirmed (not a link, the
// path meant) before anything goes.
bool HoldMadeFolder(const std::wstring& path);

// The handle holding `path` (compared as IsFinalPath compares), or nullptr when it is not held.
// The handle stays owned by the hold.
HANDLE HeldFolderHandle(const std::wstring& path);

// Deletes a held folder and everything below it through handles (DeleteTreeConfirmed), the folder
// itself through its holding handle, and drops its hold and those of the folders below it. A folder
// that is not held is deleted as DeleteTreeConfirmed deletes it.
bool RemoveHeldTree(const std::wstring& path);

// Closes every hold (tests, and a process about to exit that must let go early).
void ReleaseHeldFolders();

// HoldFolderPath that also lists, in `added`, the levels this call put on hold (those already held
// are not listed), so that a caller can let them go again (ReleaseFolderHold).
bool HoldFolderPath(const std::wstring& path, std::vector<std::wstring>* added);

// Closes the hold of one folder; false when it was not held.
bool ReleaseFolderHold(const std::wstring& path);

// Holds the levels of a folder that were not held yet for as long as it lives (the desktop folder
// while the shortcuts are written): ok() false when HoldFolderPath failed, with its error then.
class ScopedFolderHold {
 public:
  explicit ScopedFolderHold(const std::wstring& path);
  ~ScopedFolderHold();
  ScopedFolderHold(const ScopedFolderHold&) = delete;
  ScopedFolderHold& operator=(const ScopedFolderHold&) = delete;
  bool ok() const { return ok_; }

 private:
  std::vector<std::wstring> added_;
  bool ok_;
};

// One level of a folder path the installer walks (MakeProtectedPath): a level held already is
// kept; an existing one is held as HoldFolderPath holds a level; a missing one is created with
// `made` (the protected rights) and held the same way (without DELETE access: see HoldMadeFolder). Under the registry's lock, so
// that threads walking the same levels at once each find the other's hold. False with the
// creation's error, or kErrorLinkOnPath for a level that is a link or not the level meant,
// ERROR_DIRECTORY for a file in the way.
bool HoldOrMakeFolder(const std::wstring& level, SECURITY_ATTRIBUTES* made);

// Takes the hold of `path` away from the registry and gives its handle to the caller, who closes
// it; `deletable` tells whether the hold has DELETE access (a folder the installer made). nullptr
// when the folder is not held.
HANDLE TakeHeldFolder(const std::wstring& path, bool* deletable);

// Deletes one empty held folder through its holding handle (where the hold has DELETE access;
// else the hold is dropped and the folder deleted as DeleteFileConfirmed deletes it) and drops the
// hold. False with the error (ERROR_DIR_NOT_EMPTY for a folder with entries, whose hold is kept).
bool DeleteHeldFolder(const std::wstring& path);
