// CString: MFC's wide string over std::wstring, with Microsoft's printf rules in Format.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdarg>
#include <string>

// A CString passed to Format or another variadic call must be written str.GetString() or
// (LPCWSTR)str: unlike MFC's, this class cannot travel through "...".
class CString {
public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(const wchar_t* s) : m_str(s ? s : L"") {}
  CString(const wchar_t* s, int length) : m_str(s ? std::wstring(s, length > 0 ? length : 0) : std::wstring()) {}
  CString(wchar_t ch, int repeat = 1) : m_str(repeat > 0 ? repeat : 0, ch) {}
  CString(const std::wstring& s) : m_str(s) {}
  // Narrow text is taken in the ANSI code page, as MFC does in a Unicode build.
  CString(const char* s);
  CString(const std::string& s) : CString(s.c_str()) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const wchar_t* s) { m_str = s ? s : L""; return *this; }
  CString& operator=(const char* s) { return *this = CString(s); }
  CString& operator=(wchar_t ch) { m_str.assign(1, ch); return *this; }

  operator const wchar_t*() const { return m_str.c_str(); }
  const wchar_t* GetString() const { return m_str.c_str(); }
  const std::wstring& str() const { return m_str; }

  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }
  wchar_t GetAt(int i) const { return m_str.at(static_cast<size_t>(i)); }
  void SetAt(int i, wchar_t ch) { m_str.at(static_cast<size_t>(i)) = ch; }
  wchar_t operator[](int i) const { return GetAt(i); }

  CString& operator+=(const CString& s) { m_str += s.m_str; return *this; }
  CString& operator+=(const wchar_t* s) { if (s) m_str += s; return *this; }
  CString& operator+=(wchar_t ch) { m_str += ch; return *this; }
  void Append(const wchar_t* s) { *this += s; }
  void AppendChar(wchar_t ch) { m_str += ch; }

  int Compare(const wchar_t* s) const { return wcscmp(m_str.c_str(), s ? s : L""); }
  int CompareNoCase(const wchar_t* s) const;

  int Find(wchar_t ch, int start = 0) const;
  int Find(const wchar_t* sub, int start = 0) const;
  int ReverseFind(wchar_t ch) const;
  int FindOneOf(const wchar_t* chars) const;
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;

  int Replace(const wchar_t* oldText, const wchar_t* newText);  // number of replacements
  int Replace(wchar_t oldCh, wchar_t newCh);
  int Remove(wchar_t ch);
  int Insert(int index, const wchar_t* s);
  int Delete(int index, int count = 1);
  CString& Trim();
  CString& Trim(const wchar_t* chars);
  CString& TrimLeft(const wchar_t* chars = nullptr);
  CString& TrimRight(const wchar_t* chars = nullptr);
  CString& MakeLower();
  CString& MakeUpper();
  CString Tokenize(const wchar_t* delims, int& start) const;

  // printf formatting with Microsoft's rules: %s is a wide string, %S and %hs a narrow one.
  void Format(const wchar_t* fmt, ...);
  void AppendFormat(const wchar_t* fmt, ...);
  void FormatV(const wchar_t* fmt, va_list args);
  void AppendFormatV(const wchar_t* fmt, va_list args);

  // Raw access as in MFC: GetBuffer gives room for at least minLength characters plus a NUL;
  // ReleaseBuffer(-1) takes the text up to the first NUL.
  wchar_t* GetBuffer(int minLength = 0);
  wchar_t* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  BSTR AllocSysString() const { return SysAllocStringLen(m_str.data(), static_cast<UINT>(m_str.size())); }
  // The text in the ANSI code page (what a narrow Win32 call or the download engine expects).
  std::string ToAnsi() const;

  friend CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, const wchar_t* b) { CString r(a); r += b; return r; }
  friend CString operator+(const wchar_t* a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, wchar_t b) { CString r(a); r += b; return r; }
  friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
  friend bool operator==(const CString& a, const wchar_t* b) { return a.Compare(b) == 0; }
  friend bool operator==(const wchar_t* a, const CString& b) { return b.Compare(a) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const wchar_t* b) { return !(a == b); }
  friend bool operator!=(const wchar_t* a, const CString& b) { return !(b == a); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_str < b.m_str; }

private:
  std::wstring m_str;
};
