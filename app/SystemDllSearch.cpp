// The DLL search of the installer restricted to System32, and the delay-load hook that loads the
// delayed system DLLs from there by full path.
#include "app/SystemDllSearch.h"

#include <winsock2.h>
#include <windows.h>

#include <delayimp.h>

#include <string>

namespace {

// LOAD_LIBRARY_SEARCH_SYSTEM32, known to the system from Windows 8 on (and to Windows 7 with its
// update KB2533623); the headers we build with name it only for newer targets.
const DWORD kSearchSystem32 = 0x00000800;

FARPROC WINAPI LoadDelayedFromSystem32(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
  wchar_t folder[MAX_PATH] = L"";
  UINT n = GetSystemDirectoryW(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;  // the helper's own LoadLibrary then decides
  std::wstring path = std::wstring(folder) + L"\\";
  for (const char* c = info->szDll; *c; ++c) path += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  return reinterpret_cast<FARPROC>(reinterpret_cast<UINT_PTR>(module));  // the hook's way to hand a module back
}

}  // namespace

// The delay-load helper asks this hook before it loads a DLL: a module returned is used as it is.
// Defined here, in the object that start-up links, so that it stands in for the run-time's null one.
PfnDliHook __pfnDliNotifyHook2 = LoadDelayedFromSystem32;  // C linkage from delayimp.h

void RestrictDllSearchToSystem32() {
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(GetProcAddress(kernel, "SetDefaultDllDirectories"));
  if (setDefault) setDefault(kSearchSystem32);
  SetDllDirectoryW(L"");  // without it, older systems would look in the current folder too
}
