// Small conversions the product driver shares: the environment, UTF-8 and ANSI text made wide,
// package paths with backslashes, a name joined to its folder, an ini file's value.
#pragma once
#include <string>

namespace rvdrive {

// A variable of the environment; "" when unset.
std::string Env(const char* name);
std::wstring FromUtf8(const std::string& utf8);
// Text in the ANSI code page (the product's files and lists), made wide.
std::wstring FromAnsi(const std::string& text);
std::wstring Backslashes(std::wstring path);
std::wstring Join(const std::wstring& folder, const std::wstring& rel);
bool Exists(const std::wstring& path);
// A value of an ini file's section; "" when absent.
std::wstring IniValue(const std::wstring& file, const wchar_t* section, const wchar_t* key);

}  // namespace rvdrive
