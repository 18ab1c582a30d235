// Name classes of the part list and the safety test of the names that become local files.
#include "app/PartNames.h"

#include <cwctype>

#include "helpers/StringConv.h"

const char kArchiveName[] = "lumora.7z";

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$: Windows opens the device whatever the
// extension, and ignores blanks before it.
bool IsDeviceName(std::wstring name) {
  size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" ||
      name == L"CONOUT$")
    return true;
  return name.size() == 4 && (name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0) &&
         name[3] >= L'0' && name[3] <= L'9';
}

}  // namespace

PartClass ClassifyPartName(const std::string& name) {
  if (name == kArchiveName) return PartClass::kArchive;
  if (StartsWith(name, "data") || StartsWith(name, "c3")) return PartClass::kPart;
  return PartClass::kOther;
}

bool IsC3PartName(const std::string& name) { return StartsWith(name, "c3"); }

bool IsSafePartName(const std::string& name) {
  if (name.empty()) return true;
  // Judged as the file system will see it: a double-byte character whose second byte is 0x5C
  // is no backslash.
  std::wstring wide = StringToWString(name);
  if (wide == L"." || wide.find(L"..") != std::wstring::npos) return false;
  for (wchar_t c : wide) {
    if (c < 0x20 || std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos) return false;
  }
  return !IsDeviceName(wide);
}
