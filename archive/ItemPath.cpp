// Item path checks: nothing an archive names may land outside the output folder.
#include "archive/ItemPath.h"

#include <cwctype>

const wchar_t kEmptyItemName[] = L"[Content]";

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// CON, NUL, COM1 and the like open devices whatever folder or extension they are given.
bool IsDeviceName(const std::wstring& component) {
  std::wstring base = component.substr(0, component.find(L'.'));
  for (auto& c : base) c = static_cast<wchar_t>(std::towupper(c));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* d : kDevices)
    if (base == d) return true;
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
         base[3] >= L'1' && base[3] <= L'9';
}

bool IsSafeComponent(const std::wstring& component) {
  if (component == L"..") return false;
  for (wchar_t c : component) {
    if (c < 0x20 || c == L':' || c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'?' ||
        c == L'*')
      return false;
  }
  // Windows strips trailing dots and spaces, so ".. " would climb and "a." would alias "a".
  wchar_t last = component.back();
  if (last == L'.' || last == L' ') return false;
  return !IsDeviceName(component);
}

}  // namespace

bool MakeSafeItemPath(const wchar_t* stored, std::wstring* relative) {
  relative->clear();
  if (!stored || !*stored) {
    *relative = kEmptyItemName;
    return true;
  }
  if (IsSeparator(stored[0])) return false;  // absolute, or a \\server share
  std::wstring path(stored);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::wstring component = path.substr(start, end - start);
    if (!component.empty() && component != L".") {
      if (!IsSafeComponent(component)) return false;
      if (!relative->empty()) *relative += L'\\';
      *relative += component;
    }
    start = end + 1;
  }
  return true;
}
