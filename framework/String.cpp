// CString: conversions, searching, editing and Microsoft-style formatting.
#include "framework/String.h"

#include <cwctype>
#include <vector>

CString::CString(const char* s) {
  if (!s || !*s) return;
  // The first call measures; with -1 as length the count includes the NUL, so "abc" gives n = 4,
  // and n <= 1 means nothing to convert or a failure.
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 1) return;
  m_str.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, s, -1, &m_str[0], n);
  // Drops the NUL the second call wrote, leaving length n - 1.
  m_str.resize(static_cast<size_t>(n - 1));
}

std::string CString::ToAnsi() const {
  if (m_str.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, m_str.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, m_str.c_str(), -1, &out[0], n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

int CString::CompareNoCase(const wchar_t* s) const {
  // A null s compares as empty; case is ignored.
  return _wcsicmp(m_str.c_str(), s ? s : L"");
}

static int ToIndex(size_t pos) { return pos == std::wstring::npos ? -1 : static_cast<int>(pos); }

int CString::Find(wchar_t ch, int start) const {
  // start may equal the length (the search then finds nothing); outside [0, length] returns -1
  // without searching.
  if (start < 0 || start > GetLength()) return -1;
  return ToIndex(m_str.find(ch, static_cast<size_t>(start)));
}

int CString::Find(const wchar_t* sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  return ToIndex(m_str.find(sub, static_cast<size_t>(start)));
}

int CString::ReverseFind(wchar_t ch) const { return ToIndex(m_str.rfind(ch)); }

int CString::FindOneOf(const wchar_t* chars) const {
  return chars ? ToIndex(m_str.find_first_of(chars)) : -1;
}

// Out-of-range arguments are clamped, as MFC does, instead of throwing.
CString CString::Left(int count) const {
  if (count <= 0) return CString();
  // substr clamps a count past the end, so Left(10) of "abc" is "abc".
  return CString(m_str.substr(0, static_cast<size_t>(count)));
}

CString CString::Right(int count) const {
  if (count <= 0) return CString();
  if (count >= GetLength()) return *this;
  return CString(m_str.substr(m_str.size() - static_cast<size_t>(count)));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  if (first < 0) first = 0;
  // substr clamps count, so Mid(3, 10) of "hello" is "lo"; first past the end gives empty.
  if (count <= 0 || first >= GetLength()) return CString();
  return CString(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

int CString::Replace(const wchar_t* oldText, const wchar_t* newText) {
  if (!oldText || !*oldText) return 0;
  std::wstring from(oldText), to(newText ? newText : L"");
  int count = 0;
  size_t pos = 0;
  // One pass from the left: replaced text is never searched again.
  while ((pos = m_str.find(from, pos)) != std::wstring::npos) {
    m_str.replace(pos, from.size(), to);
    // Skips past the inserted text: replacing "a" by "aa" in "aa" gives "aaaa" and 2, with no
    // endless loop.
    pos += to.size();
    ++count;
  }
  return count;
}

int CString::Replace(wchar_t oldCh, wchar_t newCh) {
  int count = 0;
  for (auto& c : m_str)
    if (c == oldCh) { c = newCh; ++count; }
  return count;
}

int CString::Remove(wchar_t ch) {
  size_t before = m_str.size();
  std::wstring kept;
  for (wchar_t c : m_str) if (c != ch) kept += c;
  m_str.swap(kept);
  // Returns how many were dropped: Remove('l') on "hello" leaves "heo" and returns 2.
  return static_cast<int>(before - m_str.size());
}

int CString::Insert(int index, const wchar_t* s) {
  if (index < 0) index = 0;
  // index is clamped into [0, length]; a null s inserts nothing.
  if (index > GetLength()) index = GetLength();
  if (s) m_str.insert(static_cast<size_t>(index), s);
  return GetLength();
}

int CString::Delete(int index, int count) {
  if (index < 0) index = 0;
  // erase clamps count, so Delete(3, 10) of "hello" leaves "hel"; an index at or past the end
  // changes nothing.
  if (count > 0 && index < GetLength()) m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
  return GetLength();
}

static const wchar_t kSpaces[] = L" \t\r\n\v\f";

CString& CString::TrimLeft(const wchar_t* chars) {
  // A null chars means the whitespace set above; a string made only of trimmed characters becomes
  // empty.
  size_t p = m_str.find_first_not_of(chars ? chars : kSpaces);
  m_str.erase(0, p == std::wstring::npos ? m_str.size() : p);
  return *this;
}

CString& CString::TrimRight(const wchar_t* chars) {
  size_t p = m_str.find_last_not_of(chars ? chars : kSpaces);
  // npos means nothing to keep, so all is erased; otherwise the cut starts after the last kept
  // character.
  m_str.erase(p == std::wstring::npos ? 0 : p + 1);
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(const wchar_t* chars) { return TrimRight(chars).TrimLeft(chars); }

CString& CString::MakeLower() {
  if (!m_str.empty()) CharLowerBuffW(&m_str[0], static_cast<DWORD>(m_str.size()));
  return *this;
}

CString& CString::MakeUpper() {
  if (!m_str.empty()) CharUpperBuffW(&m_str[0], static_cast<DWORD>(m_str.size()));
  return *this;
}

CString CString::Tokenize(const wchar_t* delims, int& start) const {
  if (start < 0 || start >= GetLength() || !delims) { start = -1; return CString(); }
  size_t b = m_str.find_first_not_of(delims, static_cast<size_t>(start));
  if (b == std::wstring::npos) { start = -1; return CString(); }
  size_t e = m_str.find_first_of(delims, b);
  if (e == std::wstring::npos) e = m_str.size();
  // start moves past the delimiter that ended the token: "a,," + "b" with "," from 0 gives "a" and
  // start 2, then "b" and start 4, then empty with start -1.
  start = static_cast<int>(e < m_str.size() ? e + 1 : e);
  return CString(m_str.substr(b, e - b));
}

void CString::AppendFormatV(const wchar_t* fmt, va_list args) {
  if (!fmt) return;
  // mingw's default stdio would read %s as narrow: msvcrt's _vscwprintf/_vsnwprintf keep
  // Microsoft's rule that %s is a wide string in a wide format.
  va_list measure;
  va_copy(measure, args);
  // Measures on a copy, since the second call reads the same arguments again; n excludes the NUL.
  int n = _vscwprintf(fmt, measure);
  va_end(measure);
  // An empty result or a format error leaves the string as it was.
  if (n <= 0) return;
  std::vector<wchar_t> buf(static_cast<size_t>(n) + 1, L'\0');
  // buf is zero-filled with room for n + 1, so writing exactly n characters with no terminator
  // still ends in a NUL.
  _vsnwprintf(buf.data(), static_cast<size_t>(n), fmt, args);
  m_str.append(buf.data(), static_cast<size_t>(n));
}

void CString::FormatV(const wchar_t* fmt, va_list args) {
  m_str.clear();
  AppendFormatV(fmt, args);
}

void CString::Format(const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CString::AppendFormat(const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  AppendFormatV(fmt, args);
  va_end(args);
}

wchar_t* CString::GetBuffer(int minLength) {
  // Only grows the string; added characters are zero.
  if (minLength > GetLength()) m_str.resize(static_cast<size_t>(minLength));
  m_str.reserve(m_str.size() + 1);
  return &m_str[0];
}

wchar_t* CString::GetBufferSetLength(int length) {
  m_str.resize(static_cast<size_t>(length > 0 ? length : 0));
  return &m_str[0];
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // Takes the length up to the first NUL the caller left: a 260-character buffer holding "C:\x"
    // ends with length 4.
    m_str.resize(wcsnlen(m_str.c_str(), m_str.size()));
  } else if (static_cast<size_t>(newLength) <= m_str.size()) {
    m_str.resize(static_cast<size_t>(newLength));
  }
}
