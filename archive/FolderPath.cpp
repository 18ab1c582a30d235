// Folder creation for the extraction: parents first, an existing folder is fine.
#include "archive/FolderPath.h"

#include <winsock2.h>
#include <windows.h>

namespace {
bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

bool CreateFolderPath(const std::wstring& path) {
  std::wstring p = path;
  while (!p.empty() && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  if (p.empty() || (p.size() == 2 && p[1] == L':')) return true;  // a drive or the root
  if (IsFolder(p)) return true;
  size_t slash = p.find_last_of(L"\\/");
  if (slash != std::wstring::npos && !CreateFolderPath(p.substr(0, slash + 1))) return false;
  if (CreateDirectoryW(p.c_str(), nullptr)) return true;
  // Made meanwhile by someone else: fine. Otherwise the creation's own error stands (a full
  // drive, say): the look at the path would put "not found" in its place.
  DWORD error = GetLastError();
  if (IsFolder(p)) return true;
  SetLastError(error);
  return false;
}
