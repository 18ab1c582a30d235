// Creation of a download's target folder, level by level from the root.
#include "down/TargetDir.h"

#include <cstring>
#include <string>

#include "helpers/ProtectedFolder.h"
#include "helpers/StringConv.h"

bool JudgeDir(const char* path) {
  if (!path) return false;
  size_t n = strlen(path);
  if (n == 0 || n > 259) return false;  // the folder buffers of the engine hold 259 characters
  // The target is the install folder or a folder inside it: a level that is a link is refused
  // (nothing is fetched through it), a missing one is made protected.
  return MakeProtectedPath(StringToWString(std::string(path, n)));
}
