// The protected rights of the installer's folders and the walk that makes them, refusing links.
#include "helpers/ProtectedFolder.h"

#include <sddl.h>

#include "helpers/FolderHold.h"

const wchar_t kProtectedFolderSddl[] =
    L"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

namespace {

struct Built {
  SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  DWORD error = 0;
};

// The descriptor lives as long as the process: every folder of the install is made with it.
Built Build() {
  Built b;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFolderSddl, SDDL_REVISION_1,
                                                           &descriptor, nullptr)) {
    b.attributes.lpSecurityDescriptor = descriptor;
  } else {
    b.error = GetLastError();
  }
  return b;
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

SECURITY_ATTRIBUTES* ProtectedFolderAttributes() {
  static Built built = Build();
  if (!built.attributes.lpSecurityDescriptor) {
    SetLastError(built.error);
    return nullptr;
  }
  return &built.attributes;
}

bool IsLinkPath(const wchar_t* path) {
  DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool MakeProtectedPath(const std::wstring& path, size_t trusted) {
  SECURITY_ATTRIBUTES* protect = ProtectedFolderAttributes();
  if (!protect) return false;
  std::wstring level = path;
  if (level.empty() || !IsSeparator(level.back())) level += L'\\';
  // The drive's root is held too when the walk starts there (it is never made).
  if (trusted == 0 && level.size() >= 3 && level[1] == L':' && IsSeparator(level[2]) &&
      !HoldOrMakeFolder(level.substr(0, 3), protect)) {
    return false;
  }
  // Cut at every separator after the first character, except the one after a drive's colon (the
  // root is never made) and the second of a doubled one. Each level is held from here on, so that
  // none can be renamed or replaced while the installer works below it; a level made meanwhile by
  // another thread is found held, one planted meanwhile is refused as a link.
  for (size_t i = 1; i < level.size(); ++i) {
    wchar_t c = level[i];
    if (!IsSeparator(c) || level[i - 1] == L':' || IsSeparator(level[i - 1]) || i < trusted) continue;
    level[i] = L'\0';
    bool held = HoldOrMakeFolder(level.c_str(), protect);
    level[i] = c;
    if (!held) {
      // A file in the way keeps the error it always had.
      if (GetLastError() == ERROR_DIRECTORY) SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
  }
  return true;
}
