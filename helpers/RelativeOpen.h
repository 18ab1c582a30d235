// Opening a folder's entry by name relative to the folder's own handle, reading a folder's entries
// through its handle, and renaming relative to a folder's handle: no path is resolved again. And
// a file's index on its volume, read from its handle.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

// One entry of a folder: its name and attributes as the folder lists them.
struct FolderEntry {
  std::wstring name;
  DWORD attributes;
};

// NtCreateFile of `name` inside the folder `parent` (a handle), never following a last-level link
// (FILE_OPEN_REPARSE_POINT), for synchronous use. `directory` asks for a folder only; otherwise any
// entry. INVALID_HANDLE_VALUE with the Win32 error on failure.
HANDLE OpenRelative(HANDLE parent, const std::wstring& name, DWORD access, DWORD share,
                    bool directory);

// Every entry of the folder whose handle (opened with FILE_LIST_DIRECTORY) is given, "." and ".."
// left out, read from its start. False with the error when the folder cannot be read.
bool ListFolder(HANDLE folder, std::vector<FolderEntry>* entries);

// Renames what `file` names (opened with DELETE) to `name` inside the folder `parent` (a handle):
// NtSetInformationFile(FileRenameInformation) with the folder as root directory. False with the
// Win32 error.
bool RenameRelative(HANDLE file, HANDLE parent, const std::wstring& name, bool replace);

// The index of the file behind the handle on its volume (NtQueryInformationFile,
// FileInternalInformation): two handles known to be on one volume name one file when their
// indexes are equal. Unlike GetFileInformationByHandle it asks nothing of the volume, which under
// Wine is a request to the mount manager's process. False with the Win32 error.
bool FileIndexOf(HANDLE h, LONGLONG* index);
