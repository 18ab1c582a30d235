// Holding and judging every level of a program's path (see AdminOnlyChain.h).
#include "helpers/AdminOnlyChain.h"

#include <aclapi.h>
#include <sddl.h>

#include <cstdarg>
#include <cstdio>

#include "helpers/AdminOnlyRights.h"
#include "helpers/ConfirmedFile.h"

namespace {

bool IsDriveLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

// The levels of "X:\a\b\name", the root first: "X:\", "X:\a", "X:\a\b", "X:\a\b\name". None for
// any other form (a relative or network path, an empty, "." or ".." name, a slash, a stream).
std::vector<std::wstring> LevelsOf(const std::wstring& program) {
  if (program.size() < 4 || !IsDriveLetter(program[0]) || program[1] != L':' || program[2] != L'\\') return {};
  std::vector<std::wstring> levels{program.substr(0, 3)};
  for (size_t start = 3; start <= program.size();) {
    size_t end = program.find(L'\\', start);
    if (end == std::wstring::npos) end = program.size();
    std::wstring name = program.substr(start, end - start);
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/:") != std::wstring::npos) return {};
    levels.push_back(program.substr(0, end));
    start = end + 1;
  }
  return levels;
}

const wchar_t* PretendedSddl(const AdminOnlyChainPretence* pretence, bool file, bool folder) {
  if (!pretence) return nullptr;
  return file ? pretence->fileSddl : folder ? pretence->folderSddl : pretence->upperSddl;
}

// A descriptor from the system's own allocation, freed when it goes.
struct LocalDescriptor {
  ~LocalDescriptor() { LocalFree(p); }
  PSECURITY_DESCRIPTOR p = nullptr;
};

// The level's owner and DACL, or what the test seam puts in their place. 0 or the error.
DWORD ReadDescriptor(HANDLE level, const wchar_t* pretended, LocalDescriptor& out) {
  if (pretended)
    return ConvertStringSecurityDescriptorToSecurityDescriptorW(pretended, SDDL_REVISION_1, &out.p, nullptr)
               ? 0
               : GetLastError();
  return GetSecurityInfo(level, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                         nullptr, nullptr, nullptr, &out.p);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char line[200];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(line);
}

}  // namespace

AdminOnlyChain::~AdminOnlyChain() {
  for (HANDLE level : m_levels) CloseHandle(level);
}

bool AdminOnlyChain::Hold(const std::wstring& program) {
  const std::vector<std::wstring> levels = LevelsOf(program);
  if (levels.empty()) {
    m_why = "not a full path on a drive";
    return false;
  }
  // The root first: each level is held before the one below it is looked up.
  for (const std::wstring& level : levels) {
    // Reading data (listing a folder) makes the open count against sharing: an open for nothing
    // but the descriptor and the attributes would not keep a rename or a deletion out.
    HANDLE h = CreateFileW(level.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_READ_DATA, FILE_SHARE_READ,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      m_why = Format("depth %u: not opened (error %lu)", static_cast<unsigned>(m_levels.size()), GetLastError());
      return false;
    }
    m_levels.push_back(h);
  }

  // All are held now: none can be renamed, so each path found stays true while they are.
  const AdminOnlyChainPretence* pretence = g_adminOnlyChainPretence.load();
  const size_t count = m_levels.size();
  for (size_t i = 0; i < count; ++i) {
    const bool file = i + 1 == count, folder = i + 2 == count;
    const char* what = file ? "the program" : folder ? "the program's folder" : i == 0 ? "the drive's root" : "an upper level";
    BY_HANDLE_FILE_INFORMATION info = {};
    DWORD flags = 0;
    LocalDescriptor descriptor;
    std::string why;
    if (!GetFileInformationByHandle(m_levels[i], &info)) {
      m_why = Format("%s: no attributes (error %lu)", what, GetLastError());
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      m_why = Format("%s is a reparse point (attributes 0x%lx)", what, info.dwFileAttributes);
    } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != file) {
      m_why = Format("%s is not what its place wants (attributes 0x%lx)", what, info.dwFileAttributes);
    } else if (!IsFinalPath(m_levels[i], levels[i])) {
      m_why = Format("%s (depth %u) is elsewhere", what, static_cast<unsigned>(i));
    } else if (!GetVolumeInformationByHandleW(m_levels[i], nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) {
      m_why = Format("%s: no volume information (error %lu)", what, GetLastError());
    } else if (pretence && pretence->noPersistentAcls) {
      m_why = Format("%s: a volume without persistent ACLs (pretended)", what);
    } else if (!(flags & FILE_PERSISTENT_ACLS)) {
      m_why = Format("%s: a volume without persistent ACLs (flags 0x%lx)", what, flags);
    } else if (DWORD error = ReadDescriptor(m_levels[i], PretendedSddl(pretence, file, folder), descriptor)) {
      m_why = Format("%s: no descriptor (error %lu)", what, error);
    } else if (!OnlyAdministratorsCanChange(descriptor.p, file || folder ? ChainRole::kOwnLevel : ChainRole::kUpperLevel,
                                            &why)) {
      m_why = Format("%s (depth %u): %s", what, static_cast<unsigned>(i), why.c_str());
    } else {
      continue;
    }
    return false;
  }
  return true;
}
