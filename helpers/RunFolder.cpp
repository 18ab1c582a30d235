// Run folders: made protected and held open by their run, removed once that run has ended.
#include "helpers/RunFolder.h"

#include "helpers/ProtectedFolder.h"
#include "helpers/TempAssetFolder.h"

#include <cwchar>
#include <cwctype>

namespace {

ULONGLONG Ticks(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// When the process started (100 ns units); 0 when it cannot be told.
ULONGLONG ProcessStart(HANDLE process) {
  FILETIME created, exited, kernel, user;
  return GetProcessTimes(process, &created, &exited, &kernel, &user) ? Ticks(created) : 0;
}

// Reads hex digits up to the next '-' or the end; false when there are none or another character.
bool ParseHex(const wchar_t*& at, ULONGLONG* value) {
  const wchar_t* begin = at;
  for (*value = 0; iswxdigit(*at); ++at) *value = *value * 16 + (iswdigit(*at) ? *at - L'0' : (*at | 0x20) - L'a' + 10);
  return at != begin && at - begin <= 16 && (*at == L'-' || *at == L'\0');
}

// A run folder's name: "run<pid>-<start>-<n>", start being when the process started (16 hex
// digits). Folders of earlier versions are named "run<pid>-<n>": start is then 0.
bool ParseRunName(const wchar_t* name, DWORD* pid, ULONGLONG* start) {
  if (wcsncmp(name, L"run", 3) != 0 || !iswdigit(name[3])) return false;
  wchar_t* end = nullptr;
  *pid = static_cast<DWORD>(wcstoul(name + 3, &end, 10));
  const wchar_t* at = end;
  ULONGLONG first = 0, second = 0;
  if (*at != L'-' || !ParseHex(++at, &first)) return false;
  if (*at == L'\0') {
    *start = 0;
    return true;
  }
  if (at - end != 17 || !ParseHex(++at, &second) || *at != L'\0') return false;
  *start = first;
  return true;
}

// True while the folder's run may still be running: its pid names a process that has not ended
// and (where the name says when its run started) started then; a pid is reused once its process
// ended, by a process that starts later.
bool RunIsLive(DWORD pid, ULONGLONG start) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  // A process that exists but may not be queried could be the run: keep its folder.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  bool live = WaitForSingleObject(process, 0) == WAIT_TIMEOUT && (start == 0 || ProcessStart(process) == start);
  CloseHandle(process);
  return live;
}

// Deletes the files directly inside the open folder, listed through the handle, and the folder
// itself. The handle allows no delete sharing, so nobody renames the folder and puts another
// under its name meanwhile.
void RemoveHeldFolder(HANDLE dir, const std::wstring& folder) {
  alignas(8) BYTE buffer[16 * 1024];
  FILE_INFO_BY_HANDLE_CLASS next = FileFullDirectoryRestartInfo;
  while (GetFileInformationByHandleEx(dir, next, buffer, sizeof buffer)) {
    next = FileFullDirectoryInfo;
    for (BYTE* at = buffer;;) {
      auto* entry = reinterpret_cast<FILE_FULL_DIR_INFO*>(at);
      // A folder inside is none of ours: it stays, and so does the run folder.
      if (!(entry->FileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileW((folder + L"\\" + std::wstring(entry->FileName, entry->FileNameLength / sizeof(wchar_t))).c_str());
      if (!entry->NextEntryOffset) break;
      at += entry->NextEntryOffset;
    }
  }
  FILE_DISPOSITION_INFO dispose = {TRUE};
  SetFileInformationByHandle(dir, FileDispositionInfo, &dispose, sizeof dispose);
}

// Removes one ended run's folder if it is one this program made.
void RemoveRunFolder(const std::wstring& folder) {
  // Not the link's target: the handle is the entry itself. A run holds its folder open without
  // delete sharing, so this open fails while it lives.
  HANDLE dir = CreateFileW(folder.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  // Deleting with administrator rights inside a folder an unelevated program made could be
  // steered at files that program may not delete itself.
  bool ours = GetFileInformationByHandleEx(dir, FileAttributeTagInfo, &tag, sizeof tag) &&
              (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
              !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && HasTrustedOwner(dir);
  if (ours) RemoveHeldFolder(dir, folder);
  CloseHandle(dir);
}

}  // namespace

std::wstring RunFolderName(DWORD pid, unsigned long long start, unsigned long n) {
  wchar_t name[64];
  swprintf(name, 64, L"run%lu-%016llx-%08lx", static_cast<unsigned long>(pid), start, n);
  return name;
}

std::wstring MakeFreshAssetFolder() {
  std::wstring parent = GetTempAssetFolder();
  ULONGLONG start = ProcessStart(GetCurrentProcess());
  LARGE_INTEGER counter = {};
  QueryPerformanceCounter(&counter);
  // Another program may have made the folder of a name first: the creation fails on an existing
  // one, so a folder it gives is this call's own; take the next name then.
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::wstring folder = parent + RunFolderName(GetCurrentProcessId(), start, counter.LowPart + attempt);
    if (!CreateProtectedFolder(folder)) {
      if (GetLastError() != ERROR_ALREADY_EXISTS) break;
      continue;
    }
    // Held until the process ends (never closed): the folder cannot be renamed while it is open
    // without delete sharing, and a start that removes ended runs' folders cannot open it.
    HANDLE hold = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hold == INVALID_HANDLE_VALUE) break;
    // Between the creation and the open another program could have put its own folder there.
    if (!HasTrustedOwner(hold)) {
      CloseHandle(hold);
      break;
    }
    return folder + L"\\";
  }
  return std::wstring();
}

void RemoveEndedRunFolders(const std::wstring& parent) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((parent + L"run*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    DWORD pid = 0;
    ULONGLONG start = 0;
    // A link is never followed: some systems (Wine) open its target even when asked for the link.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        ParseRunName(found.cFileName, &pid, &start) && !RunIsLive(pid, start))
      RemoveRunFolder(parent + found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}
