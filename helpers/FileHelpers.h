// File and folder helpers shared by the download engine and the application; stateless, any thread.
#pragma once
#include <cstdint>
#include <string>

// True when the path names an existing file (a folder gives false); null or empty gives false.
bool FileExists(const wchar_t* path);
// The file's size in bytes; 0 for a null path or a file that cannot be opened.
uint64_t GetFileSizeByPath(const wchar_t* path);
// True when the path (ANSI code page, trailing separator allowed) names an existing folder.
bool DirectoryExists(std::string path);
// Creates every missing level of a folder path (ANSI code page) with the protected rights of
// MakeProtectedPath; true when all of them are folders. False, with the error, at a level that
// is a link, a file or cannot be made.
bool CreateDirectoryPath(std::string path);
// The same for a wide path, which may hold characters the ANSI code page has not.
bool CreateDirectoryPath(std::wstring path);
// Deletes a folder and everything below it through handles (RemoveHeldTree: held folders through
// their holds, each entry opened relative to its folder's handle and confirmed); a junction or
// symbolic link inside is removed itself, never followed. An entry that cannot be deleted is left
// with its parent folders and every other entry still goes. True when everything was deleted;
// false for an empty or missing path.
bool DeleteDirectoryTree(std::string folder);
// The text before the last backslash (or, without any backslash, the last slash); "" without both.
std::string GetParentDirectory(std::string path);
// Appends the line, with the folder text taken out of it, and CR LF to folder\fileName in the ANSI
// code page, through a confirmed handle (never through a link). Safe to call for the same file
// from several threads at once; failures are silent.
void AppendLineToFile(const wchar_t* line, const wchar_t* folder, const wchar_t* fileName);
