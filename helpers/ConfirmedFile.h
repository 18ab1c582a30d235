// Opening, creating, renaming and deleting files only where the installer meant: what a call opened
// must answer the path that was asked for as its final path, so a link planted or swapped in on the
// way (a junction, a symbolic link, a mount point) is never written, truncated, renamed or deleted
// through. Stateless; any thread.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

// A refused open, rename or deletion fails with kErrorLinkOnPath (helpers/ProtectedFolder.h): the
// object opened is not the one named, or is itself a link where a file or folder was meant.

// `path` made full as the checks below compare it: GetFullPathNameW ('/' becomes '\', "." and
// ".." resolved), without a "\\?\" prefix, a short (8.3) name made long, no trailing separator but
// a drive root's. Empty when the path cannot be made full.
std::wstring MeantPath(const std::wstring& path);

// True when the handle names a link itself (a reparse point: a junction, a symbolic link, a mount
// point), as a handle opened with FILE_FLAG_OPEN_REPARSE_POINT does on Windows. Under Wine such an
// open follows the link, and the link shows only as a final path that is not the one meant.
bool IsLinkHandle(HANDLE h);

// The attributes of what the handle names (FileAttributeTagInfo). Not GetFileInformationByHandle:
// under Wine its volume serial is a request to the mount manager's process. False with the error.
bool AttributesOf(HANDLE h, DWORD* attributes);

// True when the handle's final path (GetFinalPathNameByHandleW, normalized, DOS volume name, without
// its "\\?\" or "\\?\UNC\" prefix) is `meant` made full (GetFullPathNameW: '/' becomes '\', no
// trailing separator but a drive root's), compared case-insensitively. False on any failure.
bool IsFinalPath(HANDLE h, const std::wstring& meant);

// CreateFileW with the same arguments, but confirmed before anything is written or truncated:
// - the last level is never followed (FILE_FLAG_OPEN_REPARSE_POINT is added); a file or folder
//   that is a link is refused, and so is an existing file opened for writing that has more than
//   one name (a hard link planted under the name meant);
// - CREATE_ALWAYS and OPEN_ALWAYS first open an existing file (OPEN_EXISTING) and make a missing
//   one only with CREATE_NEW, so a link to nothing, which an open that may create would follow to
//   make its target, is refused; TRUNCATE_EXISTING opens as OPEN_EXISTING, and the file is
//   truncated (SetEndOfFile at 0) only once its final path is confirmed;
// - where the disposition may create (CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS) DELETE access is
//   added, so that a file this call created and then refused is removed through its own handle.
// A refused open closes the handle and returns INVALID_HANDLE_VALUE with kErrorLinkOnPath; any
// other failure keeps CreateFileW's error. The narrow form takes an ANSI code page path.
HANDLE CreateFileConfirmed(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flagsAndAttributes);
HANDLE CreateFileConfirmed(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                           DWORD flagsAndAttributes);

// Marks what the handle names for deletion (FileDispositionInfo), clearing a read-only attribute
// first; it goes when its last handle closes. The handle needs DELETE and FILE_WRITE_ATTRIBUTES.
bool DeleteByHandle(HANDLE h);

// Deletes one file, one empty folder, or a link itself (never its target): opened with DELETE,
// the last level not followed, confirmed, then deleted by its handle. False with the error
// (ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND when nothing is there; kErrorLinkOnPath when a
// level above is a link; ERROR_DIR_NOT_EMPTY for a folder with entries).
bool DeleteFileConfirmed(const std::wstring& path);
bool DeleteFileConfirmed(const std::string& path);

// Renames a file: the source is opened with DELETE and confirmed, renamed through its handle
// (FileRenameInfo; `replace` replaces an existing target, never a folder), and the handle must then
// answer `to` as its final path; when it does not (a level of the target's folder was a link), the
// file is renamed back and the call fails with kErrorLinkOnPath.
// Under Wine a handle keeps answering its old name after a rename, so the target is confirmed
// around the rename instead: the target's folder is opened first (its hold's handle where it is
// held), confirmed and kept without delete sharing, the rename goes by the last name relative to
// that handle (NtSetInformationFile, FileRenameInformation with it as root directory), and what
// the new name then opens inside it must be the file renamed (same volume and file index). An
// existing target that is a link is replaced itself, never followed.
bool MoveFileConfirmed(const std::wstring& from, const std::wstring& to, bool replace);
bool MoveFileConfirmed(const std::string& from, const std::string& to, bool replace);

// Deletes a folder and everything below it through handles: the root is opened (never followed)
// and confirmed; each entry is opened relative to its parent's handle (NtCreateFile with the parent
// as root directory: no path is resolved again), a link removed itself and never followed, a
// folder emptied the same way, and each entry deleted by its handle. A folder held by FolderHold
// is deleted through its holding handle and its hold dropped. An entry that cannot go is left with
// its parent folders while every other entry still goes. A root that is a link is removed itself.
// True when everything was deleted (a missing root is true).
bool DeleteTreeConfirmed(const std::wstring& root);
