// Sparse scratch files and narrow paths for the helpers' tests.
#include "scratch_files.h"

#include <winsock2.h>
#include <windows.h>
#include <winioctl.h>

#include <vector>

namespace helperstest {

// CREATE_ALWAYS empties any file already at the path, and share mode 0 keeps others out until the
// handle closes. The new file is sized only by moving its end, so no bytes of it are written.
bool MakeSparseFile(const std::wstring& path, uint64_t size) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // The result of the sparse request is not checked, so a file system that refuses it still gets a
  // file of the full size.
  DWORD got = 0;
  // Where the file system has no sparse files, setting the end below still makes no data.
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  // Moving the pointer past the end and then calling SetEndOfFile is what gives the file its
  // length. It is true only when both calls succeed, and the handle is closed either way.
  bool ok = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  return ok;
}

// The memory folder is chosen only under Wine and only when Z:\dev\shm is a folder. Otherwise,
// including when it is missing or is a plain file, the caller's folder comes back unchanged.
std::wstring SparseScratchFolder(const std::wstring& fallback) {
  const wchar_t* shm = L"Z:\\dev\\shm";
  DWORD a = GetFileAttributesW(shm);
  if (IsWine() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return shm;
  return fallback;
}

bool WriteAt(const std::wstring& path, uint64_t offset, const std::string& bytes) {
  // OPEN_EXISTING makes a missing file a failure instead of creating it.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD put = 0;
  // Seeking past the end and writing there extends the file. A short write, with put below the
  // size, counts as failure. Empty bytes succeed once the seek has.
  bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
            WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
            put == bytes.size();
  CloseHandle(h);
  return ok;
}

std::string Narrow(const std::wstring& path) {
  // Passing -1 as the length makes n count the closing NUL. For L"ab", n is 3 and out holds 'a',
  // 'b', '\0'. When the conversion fails, n is 0 and the one-byte buffer gives an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::vector<char> out(n > 0 ? n : 1, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out.data();
}

}  // namespace helperstest

namespace helperstest {
namespace {

// A missing path is not a reparse point, because INVALID_FILE_ATTRIBUTES is checked before the
// bit.
bool IsReparsePoint(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A mount-point reparse buffer: substitute name "\??\target", empty print name.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  // The link must be a new, empty folder: CreateDirectoryW fails if the name is already taken.
  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened, and OPEN_REPARSE_POINT opens the link
  // itself.
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::wstring sub = L"\\??\\" + target;
  WORD subBytes = static_cast<WORD>(sub.size() * sizeof(wchar_t));
  std::vector<BYTE> buf(8 + 8 + subBytes + 2 * sizeof(wchar_t), 0);
  auto word = [&](size_t at, WORD v) { memcpy(&buf[at], &v, 2); };
  DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(&buf[0], &tag, 4);
  word(4, static_cast<WORD>(buf.size() - 8));  // data length
  word(8, 0);                                  // substitute name offset
  word(10, subBytes);                          // and length
  word(12, subBytes + 2);                      // print name offset
  word(14, 0);                                 // and length
  memcpy(&buf[16], sub.c_str(), subBytes);
  DWORD got = 0;
  bool ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()),
                            nullptr, 0, &got, nullptr) != 0;
  CloseHandle(h);
  // When the reparse data is refused, the empty folder made above is removed so the link name is
  // free again.
  if (!ok) RemoveDirectoryW(link.c_str());
  return ok;
}

// Wine maps drive Z: to the host's root: Z:\a\b is /a/b there.
std::wstring HostPath(const std::wstring& path) {
  // Dropping the first two characters assumes a drive prefix. Z:\tmp\x becomes /tmp/x.
  std::wstring p = path.substr(2);
  for (auto& c : p) if (c == L'\\') c = L'/';
  return p;
}

// Wine runs host programs too (ln makes a real symbolic link, rm removes one). The process handle
// Wine returns for a host program says nothing: the callers wait for the effect instead.
bool RunHostTool(const std::wstring& tool, const std::wstring& args) {
  std::wstring exe = L"Z:\\bin\\" + tool;
  std::wstring cmd = exe + L" " + args;
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into its command line, which is why it gets the mutable &cmd[0] and
  // not a const pointer.
  if (!CreateProcessW(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

bool WaitUntil(bool (*done)(const std::wstring&), const std::wstring& path) {
  // The loop polls every 20 ms for at most 250 rounds, about five seconds. It checks once more
  // after the loop so the answer reflects the state after the last sleep.
  for (int i = 0; i < 250 && !done(path); ++i) Sleep(20);
  return done(path);
}

bool IsMissing(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool MakeHostSymlink(const std::wstring& link, const std::wstring& target) {
  // Both paths must be on Z:, since HostPath only strips the drive and only Z: is the host's root.
  if (link.compare(0, 2, L"Z:") != 0 || target.compare(0, 2, L"Z:") != 0) return false;
  return RunHostTool(L"ln", L"-s \"" + HostPath(target) + L"\" \"" + HostPath(link) + L"\"") &&
         WaitUntil(IsReparsePoint, link);
}

}  // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  // The junction is tried first. The host's symbolic link is a fallback that only succeeds under
  // Wine with both paths on Z:.
  return MakeJunction(link, target) || MakeHostSymlink(link, target);
}

bool MakeFileLink(const std::wstring& link, const std::wstring& target) {
  if (!IsWine()) return CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) != 0;
  if (link.compare(0, 2, L"Z:") != 0 || target.compare(0, 2, L"Z:") != 0) return false;
  return RunHostTool(L"ln", L"-s \"" + HostPath(target) + L"\" \"" + HostPath(link) + L"\"") &&
         WaitUntil([](const std::wstring& p) { return !IsMissing(p); }, link);
}

void RemoveLink(const std::wstring& link) {
  if (link.empty()) return;
  if (!IsWine()) {
    DWORD a = GetFileAttributesW(link.c_str());
    // Only a reparse point is removed, so a real file or folder at that name is left alone. Its
    // directory bit picks RemoveDirectoryW or DeleteFileW.
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT))
      (a & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(link.c_str()) : DeleteFileW(link.c_str());
    return;
  }
  // Under Wine a link to a file shows as that file: the host removes whatever the name is.
  if (RunHostTool(L"rm", L"-f \"" + HostPath(link) + L"\"")) WaitUntil(IsMissing, link);
}

void RemoveFolderLink(const std::wstring& link) {
  // Anything that is not a reparse point is skipped, so a real folder by this name is never
  // removed.
  if (!IsReparsePoint(link)) return;
  if (IsWine()) {
    if (RunHostTool(L"rm", L"-f \"" + HostPath(link) + L"\"")) WaitUntil(IsMissing, link);
  } else {
    RemoveDirectoryW(link.c_str());  // removes a junction itself
  }
}

std::vector<std::wstring> ListNames(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW e;
  // The *.* pattern matches every name, including those without a dot. A folder that is missing or
  // unreadable gives an empty list.
  HANDLE s = FindFirstFileW((dir + L"\\*.*").c_str(), &e);
  if (s == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring n = e.cFileName;
    if (n != L"." && n != L"..") names.push_back(n);
  } while (FindNextFileW(s, &e));
  FindClose(s);
  return names;
}

bool IsWine() {
  // The ntdll that Wine provides exports wine_get_version, and the Windows one does not.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

}  // namespace helperstest
