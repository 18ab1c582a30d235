// Item path checks: nothing an archive names may land outside the output folder.
#include "archive/ItemPath.h"

#include "helpers/WindowsName.h"

const wchar_t kEmptyItemName[] = L"[Content]";

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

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
      if (!IsPlainWindowsName(component)) return false;
      if (!relative->empty()) *relative += L'\\';
      *relative += component;
    }
    start = end + 1;
  }
  return true;
}
