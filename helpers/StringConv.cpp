// Narrow/wide conversions through the Windows code-page functions, and the round trip test.
#include "helpers/StringConv.h"

#include <winsock2.h>
#include <windows.h>

#include <climits>
#include <vector>

namespace {

// Converts count bytes (-1: up to the first NUL) of narrow text in the code page.
std::wstring ToWide(UINT codePage, const char* text, int count) {
  int needed = MultiByteToWideChar(codePage, 0, text, count, nullptr, 0);
  if (needed <= 0) return std::wstring();
  std::vector<wchar_t> buffer(static_cast<size_t>(needed) + 1, L'\0');
  MultiByteToWideChar(codePage, 0, text, count, buffer.data(), needed);
  return std::wstring(buffer.data());  // up to the first NUL, as the callers expect
}

std::string ToNarrow(UINT codePage, const wchar_t* text, int count) {
  int needed = WideCharToMultiByte(codePage, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::vector<char> buffer(static_cast<size_t>(needed) + 1, '\0');
  WideCharToMultiByte(codePage, 0, text, count, buffer.data(), needed, nullptr, nullptr);
  return std::string(buffer.data());
}

// The Windows functions take int counts; longer text is not something these callers produce.
int CountOf(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

}  // namespace

std::wstring StringToWString(std::string text) {
  if (text.empty()) return std::wstring();
  return ToWide(CP_ACP, text.data(), CountOf(text.size()));
}

std::string WStringToString(std::wstring text) {
  if (text.empty()) return std::string();
  return ToNarrow(CP_ACP, text.data(), CountOf(text.size()));
}

std::string WStringToUtf8(std::wstring text) {
  return ToNarrow(CP_UTF8, text.c_str(), -1);
}

bool SurvivesCodePage(const std::wstring& text, unsigned codePage) {
  if (text.empty()) return true;
  int count = CountOf(text.size());
  // UTF-8 (also as the ANSI code page) takes neither flag nor used-default report; it has no
  // look-alikes, and the way back catches what it replaces.
  bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
  DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* reportDefault = utf8 ? nullptr : &usedDefault;
  int needed = WideCharToMultiByte(codePage, flags, text.data(), count, nullptr, 0, nullptr, reportDefault);
  if (needed <= 0 || usedDefault) return false;
  std::vector<char> narrow(static_cast<size_t>(needed));
  WideCharToMultiByte(codePage, flags, text.data(), count, narrow.data(), needed, nullptr, nullptr);
  return ToWide(codePage, narrow.data(), needed) == text;
}
