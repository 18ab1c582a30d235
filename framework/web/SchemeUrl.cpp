// URLs of a resource scheme: looked up among its files, and relative links resolved.
#include "framework/web/SchemeUrl.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// The length of "<scheme>://<host>" at the start of url; 0 when url is not of the scheme.
size_t AuthorityLength(const ResourceScheme& scheme, const wchar_t* url) {
  size_t schemeLength = wcslen(scheme.scheme), hostLength = wcslen(scheme.host);
  if (!url || _wcsnicmp(url, scheme.scheme, schemeLength) != 0 || wcsncmp(url + schemeLength, L"://", 3) != 0 ||
      _wcsnicmp(url + schemeLength + 3, scheme.host, hostLength) != 0)
    return 0;
  size_t length = schemeLength + 3 + hostLength;
  wchar_t next = url[length];
  return next == L'\0' || next == L'/' || next == L'?' || next == L'#' ? length : 0;
}

// True when the link names its own scheme ("https:", "rvassets:"): ALPHA *(ALPHA / DIGIT / "+" /
// "-" / ".") and a colon before any "/", "?" or "#".
bool HasScheme(const std::wstring& link) {
  if (link.empty() || !iswalpha(link[0])) return false;
  for (wchar_t c : link) {
    if (c == L':') return true;
    if (!iswalnum(c) && c != L'+' && c != L'-' && c != L'.') return false;
  }
  return false;
}

// The path without its "." and ".." segments; path starts with "/".
std::wstring RemoveDotSegments(const std::wstring& path) {
  std::vector<std::wstring> kept;
  bool endsInFolder = false;
  for (size_t at = 1;;) {
    size_t slash = path.find(L'/', at);
    bool last = slash == std::wstring::npos;
    std::wstring segment = path.substr(at, last ? std::wstring::npos : slash - at);
    endsInFolder = false;
    if (segment == L"..") {
      if (!kept.empty()) kept.pop_back();
      endsInFolder = last;
    } else if (segment == L".") {
      endsInFolder = last;
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    at = slash + 1;
  }
  std::wstring result;
  for (const std::wstring& segment : kept) result += L"/" + segment;
  if (endsInFolder || result.empty()) result += L"/";
  return result;
}

}  // namespace

const SchemeFile* FindSchemeFile(const ResourceScheme& scheme, const wchar_t* url) {
  size_t authority = AuthorityLength(scheme, url);
  if (!authority || url[authority] != L'/') return nullptr;
  const wchar_t* name = url + authority + 1;
  size_t length = wcscspn(name, L"?#");
  for (size_t i = 0; i < scheme.count; ++i)
    if (wcslen(scheme.files[i].name) == length && wcsncmp(scheme.files[i].name, name, length) == 0)
      return &scheme.files[i];
  return nullptr;
}

bool CombineSchemeUrl(const ResourceScheme& scheme, const wchar_t* base, const wchar_t* link,
                      std::wstring* combined) {
  size_t authority = AuthorityLength(scheme, base);
  if (!authority || !link) return false;
  std::wstring baseUrl(base), relative(link);
  if (HasScheme(relative)) {
    *combined = relative;
    return true;
  }
  std::wstring withoutFragment = baseUrl.substr(0, baseUrl.find(L'#'));
  std::wstring withoutQuery = baseUrl.substr(0, baseUrl.find_first_of(L"?#"));
  if (relative.empty()) {
    *combined = withoutFragment;
  } else if (relative[0] == L'#') {
    *combined = withoutFragment + relative;
  } else if (relative[0] == L'?') {
    *combined = withoutQuery + relative;
  } else if (relative.compare(0, 2, L"//") == 0) {
    *combined = std::wstring(scheme.scheme) + L":" + relative;
  } else {
    size_t pathEnd = relative.find_first_of(L"?#");
    std::wstring path = relative.substr(0, pathEnd);
    std::wstring rest = pathEnd == std::wstring::npos ? std::wstring() : relative.substr(pathEnd);
    if (path[0] != L'/') {
      // Beside the base: its path up to its last slash ("/" when it has none).
      std::wstring basePath = withoutQuery.substr(authority);
      size_t slash = basePath.rfind(L'/');
      path = (slash == std::wstring::npos ? L"/" : basePath.substr(0, slash + 1)) + path;
    }
    *combined = withoutQuery.substr(0, authority) + RemoveDotSegments(path) + rest;
  }
  return true;
}
