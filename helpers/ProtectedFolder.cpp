// The protected rights of the installer's folders and the walk that makes them, refusing links.
#include "helpers/ProtectedFolder.h"

#include <sddl.h>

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

// One level: a folder there is kept, a link or a file refused, a missing one made protected. A
// level made meanwhile by another thread (the extraction and the engine make folders at once) is
// judged as found; one planted meanwhile is a link like any other.
bool MakeLevel(const wchar_t* level) {
  DWORD attributes = GetFileAttributesW(level);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    SECURITY_ATTRIBUTES* protect = ProtectedFolderAttributes();
    if (!protect) return false;
    if (CreateDirectoryW(level, protect)) return true;
    // The creation's own error stands (a full drive, say) unless something is there now.
    DWORD error = GetLastError();
    attributes = GetFileAttributesW(level);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      SetLastError(error);
      return false;
    }
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    SetLastError(kErrorLinkOnPath);
    return false;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  SetLastError(ERROR_ALREADY_EXISTS);  // a file in the way
  return false;
}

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
  std::wstring level = path;
  if (level.empty() || !IsSeparator(level.back())) level += L'\\';
  // Cut at every separator after the first character, except the one after a drive's colon (the
  // root is never made) and the second of a doubled one.
  for (size_t i = 1; i < level.size(); ++i) {
    wchar_t c = level[i];
    if (!IsSeparator(c) || level[i - 1] == L':' || IsSeparator(level[i - 1]) || i < trusted) continue;
    level[i] = L'\0';
    bool made = MakeLevel(level.c_str());
    level[i] = c;
    if (!made) return false;
  }
  return true;
}
