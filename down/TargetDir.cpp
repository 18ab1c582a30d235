// Creation of a download's target folder, level by level from the root.
#include "down/TargetDir.h"

#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "helpers/StringConv.h"

namespace {

// A folder counts as existing when a search in it finds any entry ("." at least).
bool FolderHasEntries(const std::string& prefix) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(StringToWString(prefix + "*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

}  // namespace

bool JudgeDir(const char* path) {
  if (!path) return false;
  size_t n = strlen(path);
  if (n == 0 || n > 259) return false;  // the folder buffers of the engine hold 259 characters
  std::string copy(path, n);
  if (copy.back() != '\\' && copy.back() != '/') copy += '\\';
  for (char& c : copy) {
    if (c == '/') c = '\\';
  }
  for (size_t slash = copy.find('\\'); slash != std::string::npos;
       slash = copy.find('\\', slash + 1)) {
    std::string prefix = copy.substr(0, slash + 1);
    if (FolderHasEntries(prefix)) continue;
    if (!CreateDirectoryA(prefix.c_str(), nullptr)) return false;
  }
  return true;
}
