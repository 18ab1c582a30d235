// Folder creation for the extraction: parents first, an existing folder is fine, a link is not.
#include "archive/FolderPath.h"

#include "helpers/ProtectedFolder.h"

bool CreateFolderPath(const std::wstring& path) { return MakeProtectedPath(path); }

bool CreateFolderInside(const std::wstring& base, const std::wstring& relative) {
  return MakeProtectedPath(base + relative, base.size());
}
