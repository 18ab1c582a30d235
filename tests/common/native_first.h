// Wine's load order for one program, for tests of where it takes its DLLs from: the named DLLs
// native first, that is looked for as Windows looks for a DLL that is not one of its known DLLs
// (the program's own folder first). Set in the prefix's registry for the object's life.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

namespace rvtest {

class NativeFirst {
public:
  // exe: the program's path or file name.
  NativeFirst(const std::wstring& exe, const std::vector<std::wstring>& dlls)
      : m_key(L"Software\\Wine\\AppDefaults\\" + exe.substr(exe.find_last_of(L'\\') + 1)) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (m_key + L"\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    const wchar_t order[] = L"native,builtin";
    for (const std::wstring& dll : dlls)
      RegSetValueExW(key, dll.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(order), sizeof order);
    RegCloseKey(key);
  }
  ~NativeFirst() { RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }
  NativeFirst(const NativeFirst&) = delete;
  NativeFirst& operator=(const NativeFirst&) = delete;

private:
  std::wstring m_key;
};

}  // namespace rvtest
