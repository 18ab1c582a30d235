// Device names and the names Windows would refuse or store under another name.
#include "helpers/WindowsName.h"

#include <winsock2.h>
#include <windows.h>

#include <cwctype>

#include "helpers/StringConv.h"

bool IsWindowsDeviceName(const std::wstring& name) {
  // The base is the text before the first dot, or the whole name when there is none; trailing
  // blanks are then dropped, so "con .txt" gives "CON".
  std::wstring base = name.substr(0, name.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices)
    if (base == device) return true;
  // Only a four-character base can still be COM or LPT with one digit, e.g. "LPT1" from
  // "lpt1.log".
  if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0)) return false;
  wchar_t digit = base[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

bool IsPlainWindowsName(const std::wstring& name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (c < 0x20 || std::wstring(L"<>:\"/\\|?*").find(c) != std::wstring::npos) return false;
  return name.back() != L'.' && name.back() != L' ' && !IsWindowsDeviceName(name);
}

// Converted to wide first, so the 0x5C trail byte of a double-byte character becomes part of one
// wide character, not a backslash.
bool IsPlainWindowsName(const std::string& name) { return IsPlainWindowsName(StringToWString(name)); }

bool IsSameWindowsName(const std::string& a, const std::string& b) {
  std::wstring wa = StringToWString(a), wb = StringToWString(b);
  // Ordinal comparison with case ignored, using the full sizes, so embedded NULs also count.
  return CompareStringOrdinal(wa.c_str(), static_cast<int>(wa.size()), wb.c_str(), static_cast<int>(wb.size()),
                              TRUE) == CSTR_EQUAL;
}
