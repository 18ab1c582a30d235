// Folders the installer makes on the way to and inside the install folder: created with the rights
// of the system's program folder, and never through a junction, symbolic link or mount point.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

// The rights every such folder is created with, in SDDL: owner Administrators; a protected DACL
// (nothing inherited from the parent, whose rights another user may hold); Administrators and
// SYSTEM full control, Users read and execute; each entry inherited by all that is made inside.
extern const wchar_t kProtectedFolderSddl[];

// The error of a level that is a link (ERROR_REPARSE_POINT_ENCOUNTERED).
const DWORD kErrorLinkOnPath = 4395;

// Security attributes holding kProtectedFolderSddl, built once for the process; null (with the
// conversion's error) when they cannot be built. The caller never changes them.
SECURITY_ATTRIBUTES* ProtectedFolderAttributes();

// True when the path names a junction, symbolic link or mount point (any reparse point).
bool IsLinkPath(const wchar_t* path);

// Walks every level of a folder path ('\\' or '/', trailing separator allowed, a drive's root never
// made), the first `trusted` characters excepted (a prefix the caller already walked): a missing
// level is created with the protected rights, an existing folder is kept as it is (with its own
// rights). Every level walked (and the drive's root when the walk starts there) is confirmed by
// its handle and held from then on (FolderHold.h: HoldOrMakeFolder; a level made here is held as
// one found, so that folder searches inside it still work under Wine). True when the whole
// path is a folder. False at the first level that is a link or not the level meant
// (kErrorLinkOnPath, nothing made below it), is a file (ERROR_ALREADY_EXISTS), or cannot be made
// or opened (that error).
bool MakeProtectedPath(const std::wstring& path, size_t trusted = 0);
