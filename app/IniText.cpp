// INI text read in memory: sections, keys and values as GetPrivateProfileStringW finds them.
#include "app/IniText.h"

#include <winsock2.h>
#include <windows.h>

#include <cwchar>

namespace {

// Cuts only spaces and tabs at both ends, so L"  a b\t" becomes L"a b" and a line of blanks
// becomes empty.
std::wstring Trimmed(const std::wstring& s) {
  size_t begin = s.find_first_not_of(L" \t");
  if (begin == std::wstring::npos) return std::wstring();
  size_t end = s.find_last_not_of(L" \t");
  return s.substr(begin, end - begin + 1);
}

// The first call measures the text including its terminating zero; n of 1 (empty text) or 0
// (failed conversion) gives an empty string, and the final resize drops that zero.
std::wstring FromAnsi(const char* text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

}  // namespace

IniText::IniText(const char* ansiText) {
  std::wstring text = ansiText ? FromAnsi(ansiText) : std::wstring();
  size_t at = 0;
  while (at < text.size()) {
    // A "\r\n" pair yields an empty line between the two characters, which the empty-line test
    // skips.
    size_t end = text.find_first_of(L"\r\n", at);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      size_t close = line.find(L']');
      // For "[Main]" close is 5, so substr(1, 4) gives "Main"; with no ']' the name is the rest of
      // the line.
      m_sections.push_back({Trimmed(line.substr(1, close == std::wstring::npos ? close : close - 1)), {}});
      continue;
    }
    if (m_sections.empty()) continue;  // lines before the first section belong to none
    size_t equals = line.find(L'=');
    if (equals == std::wstring::npos) continue;  // a line without a value is no key
    std::wstring value = Trimmed(line.substr(equals + 1));
    // Quotes come off only when the same kind opens and closes, e.g. "abc" becomes abc; a lone
    // quote stays.
    if (value.size() >= 2 && (value[0] == L'"' || value[0] == L'\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    m_sections.back().keys.emplace_back(Trimmed(line.substr(0, equals)), value);
  }
}

std::wstring IniText::Get(const wchar_t* section, const wchar_t* key, const wchar_t* def) const {
  for (const Section& s : m_sections) {
    if (_wcsicmp(s.name.c_str(), section) != 0) continue;
    for (const auto& k : s.keys)
      if (_wcsicmp(k.first.c_str(), key) == 0) return k.second;
    // Only the first section of that name is searched; a later section with the same name is never
    // reached.
    break;
  }
  // The default loses its trailing blanks only.
  std::wstring value = def ? def : L"";
  // For an all-blank default find_last_not_of gives npos, which plus one wraps to 0, so everything
  // is erased.
  value.erase(value.find_last_not_of(L" \t") + 1);
  return value;
}
