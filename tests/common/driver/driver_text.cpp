// The product driver's small conversions (see driver_text.h).
#include "driver_text.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>

namespace rvdrive {

namespace {

// One call measures the wide length and the second fills the string. The explicit byte count keeps
// embedded nulls and adds no terminator. Empty input or a failed conversion gives n of 0 and an
// empty result.
std::wstring Widen(UINT codePage, const std::string& text) {
  int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

}  // namespace

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::wstring FromUtf8(const std::string& utf8) { return Widen(CP_UTF8, utf8); }
std::wstring FromAnsi(const std::string& text) { return Widen(CP_ACP, text); }

std::wstring Backslashes(std::wstring path) {
  for (auto& c : path) if (c == L'/') c = L'\\';
  return path;
}

// A backslash is added only when the folder lacks one: "C:\\a" and "b" give "C:\\a\\b", "C:\\a\\"
// and "b" also give "C:\\a\\b", and an empty folder gives "\\b".
std::wstring Join(const std::wstring& folder, const std::wstring& rel) {
  return !folder.empty() && folder.back() == L'\\' ? folder + rel : folder + L"\\" + rel;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The buffer holds 1024 wide characters, and the API truncates longer values to fit.
std::wstring IniValue(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t value[1024] = L"";
  GetPrivateProfileStringW(section, key, L"", value, 1024, file.c_str());
  return value;
}

}  // namespace rvdrive
