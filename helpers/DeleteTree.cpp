// Deleting a folder tree by its path (narrow form): through handles, links removed, never followed.
#include "helpers/FileHelpers.h"

#include <winsock2.h>
#include <windows.h>

#include "helpers/FolderHold.h"
#include "helpers/StringConv.h"

bool DeleteDirectoryTree(std::string folder) {
  if (folder.empty()) return false;
  std::wstring wide = StringToWString(folder);
  // Only whether there is anything to delete: the deletion itself goes by handles.
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  return RemoveHeldTree(wide);
}
