// The embedded configuration's INI text, read in memory as the profile functions read an ANSI
// file: no copy of it is written anywhere (the installer runs elevated, and the folder it was
// started from is the user's to change).
#pragma once

#include <string>
#include <utility>
#include <vector>

class IniText {
public:
  // The narrow text in the ANSI code page, up to its first zero byte.
  explicit IniText(const char* ansiText);
  // The value of key in section (names compared without regard to case; the first section of
  // that name and its first such key count), blanks around it cut and one pair of enclosing
  // quotes removed; def without its trailing blanks when the key is absent (a line without '='
  // is no key).
  std::wstring Get(const wchar_t* section, const wchar_t* key, const wchar_t* def) const;

private:
  struct Section {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> keys;  // key, value; in file order
  };
  std::vector<Section> m_sections;
};
