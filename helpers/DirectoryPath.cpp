// Creating a whole folder path (narrow and wide forms), and the parent part of a path.
#include "helpers/FileHelpers.h"

#include <winsock2.h>
#include <windows.h>
#include <direct.h>

#include <cerrno>
#include <utility>

namespace {

// Makes every level of path with makeLevel, which is true when the level was made or was there.
// Cut at every separator after the first character, except the one after a drive's colon, so the
// drive root is never created; separators already passed become slashes.
template <typename Char>
bool CreateEveryLevel(std::basic_string<Char> path, bool (*makeLevel)(const Char*)) {
  if (path.empty()) return false;
  if (path.back() != '\\' && path.back() != '/') path += Char('\\');
  for (size_t i = 1; i < path.size(); ++i) {
    Char c = path[i];
    if ((c != '\\' && c != '/') || path[i - 1] == ':') continue;
    path[i] = Char('\0');
    bool made = makeLevel(path.c_str());
    path[i] = Char('/');
    if (!made) return false;
  }
  return true;
}

bool MakeLevelNarrow(const char* path) { return _mkdir(path) == 0 || errno == EEXIST; }

bool MakeLevelWide(const wchar_t* path) {
  return CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

bool CreateDirectoryPath(std::string path) { return CreateEveryLevel(std::move(path), MakeLevelNarrow); }

bool CreateDirectoryPath(std::wstring path) { return CreateEveryLevel(std::move(path), MakeLevelWide); }

std::string GetParentDirectory(std::string path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  if (cut == std::string::npos) return std::string();
  return path.substr(0, cut);
}
