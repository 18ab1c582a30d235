// The recorder of folder creations: the program's import-table entries of kernel32's
// CreateDirectoryW and CreateDirectoryA point at recording stand-ins while a recorder lives.
#include "folder_creations.h"

#include <winsock2.h>
#include <windows.h>
#include <sddl.h>

#include <cstring>
#include <mutex>

namespace rvtest {
namespace {

using CreateW = BOOL(WINAPI*)(LPCWSTR, LPSECURITY_ATTRIBUTES);
using CreateA = BOOL(WINAPI*)(LPCSTR, LPSECURITY_ATTRIBUTES);

CreateW g_realW = nullptr;
CreateA g_realA = nullptr;
// Guards g_calls, which every thread that creates a folder through the patched slots appends to.
std::mutex g_lock;
std::vector<FolderCreation> g_calls;

// Renders the descriptor's owner and DACL as SDDL text. It gives "" when no attributes or no
// descriptor were passed, and "(unreadable)" when the conversion fails.
std::wstring RightsOf(const SECURITY_ATTRIBUTES* attributes) {
  if (!attributes || !attributes->lpSecurityDescriptor) return L"";
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          attributes->lpSecurityDescriptor, SDDL_REVISION_1,
          OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
    return L"(unreadable)";
  std::wstring rights = text;
  // The conversion allocates the string with LocalAlloc, so it is freed here once it has been
  // copied.
  LocalFree(text);
  return rights;
}

// Runs after the real function has returned, so the record holds its outcome. The append to
// g_calls happens under the lock.
void Record(std::wstring path, bool wide, const SECURITY_ATTRIBUTES* attributes, BOOL made) {
  DWORD error = GetLastError();  // the caller reads the creation's error after this
  FolderCreation c{std::move(path), wide, RightsOf(attributes), made != 0};
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.push_back(std::move(c));
  }
  SetLastError(error);
}

// The real CreateDirectoryW runs first, then the call is recorded. A null path is recorded as "".
BOOL WINAPI RecordW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes) {
  BOOL made = g_realW(path, attributes);
  Record(path ? path : L"", true, attributes, made);
  return made;
}

BOOL WINAPI RecordA(LPCSTR path, LPSECURITY_ATTRIBUTES attributes) {
  BOOL made = g_realA(path, attributes);
  std::wstring wide;
  // Widens byte by byte, each byte becoming the wide character of the same value: "C:\x" becomes
  // L"C:\x", and a null path gives "".
  for (const char* p = path; p && *p; ++p) wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  Record(wide, false, attributes, made);
  return made;
}

// Points this program's import entry of kernel32's `name` at `stand_in`; gives the old target.
ULONG_PTR Patch(const char* name, ULONG_PTR standIn) {
  // Walks this program's own image, whose module handle is its load address: the DOS header, then
  // the NT headers, then the import directory. An image without an import directory yields 0.
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return 0;
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
    if (_stricmp(reinterpret_cast<char*>(base + imp->Name), "kernel32.dll") != 0) continue;
    // The name thunks and the address slots run in parallel, so the n-th name belongs to the n-th
    // slot. Imports by ordinal carry no name and are skipped.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<char*>(byName->Name), name) != 0) continue;
      DWORD old = 0;
      // The page holding the slot is made writable for the one write, and its old protection is
      // put back afterwards. The function returns 0 when the protection cannot be changed.
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) return 0;
      ULONG_PTR previous = slots->u1.Function;
      slots->u1.Function = standIn;
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return previous;
    }
  }
  // Returns 0 when the program does not import that name from kernel32 by name.
  return 0;
}

}  // namespace

// Clears the previous recorder's calls before patching, so Calls starts empty.
FolderCreations::FolderCreations() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.clear();
  }
  g_realW = reinterpret_cast<CreateW>(Patch("CreateDirectoryW", reinterpret_cast<ULONG_PTR>(&RecordW)));
  g_realA = reinterpret_cast<CreateA>(Patch("CreateDirectoryA", reinterpret_cast<ULONG_PTR>(&RecordA)));
  // A program that imports only one of them still has the other recorded as absent: fine.
  hooked_ = g_realW != nullptr;
  // When the program has no CreateDirectoryA import, the real function is looked up directly. The
  // destructor's Patch for it then finds no slot and changes nothing.
  if (!g_realA) g_realA = reinterpret_cast<CreateA>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CreateDirectoryA"));
}

FolderCreations::~FolderCreations() {
  if (g_realW) Patch("CreateDirectoryW", reinterpret_cast<ULONG_PTR>(g_realW));
  Patch("CreateDirectoryA", reinterpret_cast<ULONG_PTR>(g_realA));
}

// Returns a copy taken under the lock, so it can be read while other threads still create folders.
std::vector<FolderCreation> FolderCreations::Calls() const {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_calls;
}

// Filters a copy taken from Calls by each call's result.
std::vector<FolderCreation> FolderCreations::Made() const {
  std::vector<FolderCreation> made;
  for (const FolderCreation& c : Calls())
    if (c.made) made.push_back(c);
  return made;
}

}  // namespace rvtest
