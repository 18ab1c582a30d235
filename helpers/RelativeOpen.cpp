// Entries opened, listed and renamed through their folder's handle (ntdll's file calls).
#include "helpers/RelativeOpen.h"

#include <winternl.h>

#include <cstring>

namespace {

// Taken from ntdll, which every process has loaded before its own imports: the product imports no
// library at its start that the system would look for beside the program.
struct Ntdll {
  decltype(&NtCreateFile) createFile;
  NTSTATUS(NTAPI* setInformationFile)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
  NTSTATUS(NTAPI* queryInformationFile)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
  ULONG(NTAPI* statusToDosError)(NTSTATUS);
};

const Ntdll& Nt() {
  // Filled once under C++'s thread-safe static initialization. A missing export stays null and is
  // called as is.
  static const Ntdll nt = [] {
    HMODULE m = GetModuleHandleW(L"ntdll.dll");
    Ntdll n;
    n.createFile = reinterpret_cast<decltype(n.createFile)>(GetProcAddress(m, "NtCreateFile"));
    n.setInformationFile =
        reinterpret_cast<decltype(n.setInformationFile)>(GetProcAddress(m, "NtSetInformationFile"));
    n.queryInformationFile = reinterpret_cast<decltype(n.queryInformationFile)>(
        GetProcAddress(m, "NtQueryInformationFile"));
    n.statusToDosError =
        reinterpret_cast<decltype(n.statusToDosError)>(GetProcAddress(m, "RtlNtStatusToDosError"));
    return n;
  }();
  return nt;
}

// The class numbers ntdll uses for rename information and for internal (file index) information.
const FILE_INFORMATION_CLASS kFileRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
const FILE_INFORMATION_CLASS kFileInternalInformation = static_cast<FILE_INFORMATION_CLASS>(6);

// FILE_RENAME_INFORMATION as ntdll takes it; the name follows the fixed part.
struct RenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;
  // The name is not NUL-terminated; its length in bytes is fileNameLength. The buffer behind it is
  // sized by RenameRelative.
  WCHAR fileName[1];
};

// Always false, so a caller can write `return NT_SUCCESS(s) || Failed(s)` and set the Win32 error
// only when the call failed.
bool Failed(NTSTATUS status) {
  SetLastError(Nt().statusToDosError(status));
  return false;
}

// Borrows the string's storage: `name` must outlive every use of the result. Length counts bytes,
// so a 32767-character name gives 65534, which still fits a USHORT.
UNICODE_STRING Counted(const std::wstring& name) {
  UNICODE_STRING s;
  s.Buffer = const_cast<wchar_t*>(name.c_str());
  s.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  s.MaximumLength = s.Length;
  return s;
}

}  // namespace

HANDLE OpenRelative(HANDLE parent, const std::wstring& name, DWORD access, DWORD share,
                    bool directory) {
  // A name that is not one entry would reach elsewhere than the folder given.
  if (name.empty() || name.size() > 32767 || name.find_first_of(L"\\/") != std::wstring::npos ||
      name == L"." || name == L"..") {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING counted = Counted(name);
  OBJECT_ATTRIBUTES attributes;
  // Relative to `parent`: the single name is looked up inside that handle's folder, not along any
  // path.
  InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK io = {};
  HANDLE h = nullptr;
  // FILE_SYNCHRONOUS_IO_NONALERT needs SYNCHRONIZE access, which is why it is added to `access`
  // below. FILE_OPEN only opens an existing entry and never creates one.
  ULONG options = FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT;
  if (directory) options |= FILE_DIRECTORY_FILE;
  NTSTATUS status = Nt().createFile(&h, access | SYNCHRONIZE, &attributes, &io, nullptr, 0, share,
                                 FILE_OPEN, options, nullptr, 0);
  if (!NT_SUCCESS(status)) {
    Failed(status);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

bool ListFolder(HANDLE folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  // 64 KiB a call: few calls even for a large folder.
  std::vector<DWORD64> buffer(8192);
  // The first call restarts the listing at the folder's start. Later calls continue from where the
  // previous one stopped.
  FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
  for (;;) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size() * sizeof(DWORD64)))) {
      DWORD error = GetLastError();
      // ERROR_NO_MORE_FILES marks the end of a complete listing, not a failure.
      if (error == ERROR_NO_MORE_FILES) return true;
      SetLastError(error);
      return false;
    }
    kind = FileIdBothDirectoryInfo;
    const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
    for (;;) {
      const FILE_ID_BOTH_DIR_INFO* e = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      // FileNameLength is in bytes and the name is not terminated: a length of 10 gives 5
      // characters.
      std::wstring name(e->FileName, e->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") entries->push_back({name, e->FileAttributes});
      // A record whose NextEntryOffset is zero is the last one in this buffer.
      if (!e->NextEntryOffset) break;
      at += e->NextEntryOffset;
    }
  }
}

bool RenameRelative(HANDLE file, HANDLE parent, const std::wstring& name, bool replace) {
  size_t bytes = name.size() * sizeof(wchar_t);
  // Zero-filled, and sized as the fixed part plus the name's bytes.
  std::vector<BYTE> buffer(sizeof(RenameInformation) + bytes, 0);
  RenameInformation* info = reinterpret_cast<RenameInformation*>(buffer.data());
  info->replaceIfExists = replace ? TRUE : FALSE;
  // With a root directory given, `name` is taken as an entry of that folder, not as a full path.
  info->rootDirectory = parent;
  info->fileNameLength = static_cast<ULONG>(bytes);
  memcpy(info->fileName, name.data(), bytes);
  IO_STATUS_BLOCK io = {};
  NTSTATUS status = Nt().setInformationFile(file, &io, info, static_cast<ULONG>(buffer.size()),
                                         kFileRenameInformation);
  return NT_SUCCESS(status) || Failed(status);
}

bool FileIndexOf(HANDLE h, LONGLONG* index) {
  // FILE_INTERNAL_INFORMATION holds only a LARGE_INTEGER, so one of those serves as the whole
  // buffer.
  LARGE_INTEGER internal = {};  // FILE_INTERNAL_INFORMATION: the index alone
  IO_STATUS_BLOCK io = {};
  NTSTATUS status = Nt().queryInformationFile(h, &io, &internal, sizeof internal,
                                              kFileInternalInformation);
  if (!NT_SUCCESS(status)) return Failed(status);
  *index = internal.QuadPart;
  return true;
}
