// Creating a whole folder path (narrow and wide forms), and the parent part of a path.
#include "helpers/FileHelpers.h"

#include "helpers/ProtectedFolder.h"
#include "helpers/StringConv.h"

// Every folder made here lies on the way to or inside the install folder: protected, and never
// made through a link.
bool CreateDirectoryPath(std::string path) { return !path.empty() && MakeProtectedPath(StringToWString(path)); }

bool CreateDirectoryPath(std::wstring path) { return !path.empty() && MakeProtectedPath(path); }

std::string GetParentDirectory(std::string path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string::npos) cut = path.rfind('/');
  if (cut == std::string::npos) return std::string();
  return path.substr(0, cut);
}
