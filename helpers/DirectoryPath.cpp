// Creating a whole folder path, and the parent part of a path.
#include "helpers/FileHelpers.h"

#include <direct.h>

#include <cerrno>

bool CreateDirectoryPath(std::string path) {
  if (path.empty()) return false;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  // Cut at every separator after the first character, except the one after a drive's colon,
  // so the drive root is never created; separators already passed become slashes.
  for (size_t i = 1; i < path.size(); ++i) {
    char c = path[i];
    if ((c != '\\' && c != '/') || path[i - 1] == ':') continue;
    path[i] = '\0';
    int failed = _mkdir(path.c_str());
    int error = errno;
    path[i] = '/';
    if (failed != 0 && error != EEXIST) return false;
  }
  return true;
}

std::string GetParentDirectory(std::string path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  if (cut == std::string::npos) return std::string();
  return path.substr(0, cut);
}
