// CString and CStringArray: Microsoft's printf rules, ANSI conversion, searching and editing.
#include <gtest/gtest.h>

#include "framework/String.h"
#include "framework/StringArray.h"

namespace {

// The variadic wrapper lets each case be formatted inline in an array initializer through FormatV.
CString Fmt(const wchar_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  CString s;
  s.FormatV(fmt, args);
  va_end(args);
  return s;
}

TEST(CStringFormat, FollowsMicrosoftsRules) {
  // Each case is formatted while the array is built and compared afterwards. %.2d pads 7 to 07 but
  // leaves 123 as it is. 2.345 is expected as 2.35. 512.9 is cast to int before formatting, so it
  // prints 512.
  struct Case { CString got; const wchar_t* expected; } cases[] = {
      {Fmt(L"%s", L"安装到:"), L"安装到:"},                      // %s is wide in a wide format
      {Fmt(L"%S|%hs", "narrow", "hs"), L"narrow|hs"},            // %S and %hs are narrow
      {Fmt(L"%ls", L"wide"), L"wide"},
      {Fmt(L"%d%%", 37), L"37%"},
      {Fmt(L"%d", -5), L"-5"},
      {Fmt(L"%u GB.", 4294967295u), L"4294967295 GB."},
      {Fmt(L"%.2d:%.2d:%.2d", 0, 42, 7), L"00:42:07"},
      {Fmt(L"%.2d", 123), L"123"},
      {Fmt(L"%.2f", 2.345), L"2.35"},
      {Fmt(L"%.2fMB/%.2fMB", 0.0, 1536.5), L"0.00MB/1536.50MB"},
      {Fmt(L"%dKB/S", static_cast<int>(512.9)), L"512KB/S"},
      {Fmt(L"%s%s\r\n", L"https://cdn/", L"3/lumora.7z"), L"https://cdn/3/lumora.7z\r\n"},
      {Fmt(L"%I64d", 5368709120LL), L"5368709120"},
      {Fmt(L"no args"), L"no args"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got);
}

TEST(CStringFormat, LongOutputAndAppendFormat) {
  // The 5000 characters plus the two brackets give a length of 5002.
  std::wstring big(5000, L'x');
  CString s;
  s.Format(L"[%s]", big.c_str());
  EXPECT_EQ(5002, s.GetLength());
  s.AppendFormat(L"%d", 9);
  EXPECT_EQ(L'9', s[s.GetLength() - 1]);
}

TEST(CString, NarrowTextComesInThroughTheAnsiCodePage) {
  ASSERT_EQ(936u, GetACP());  // the harness gives the Chinese code page
  EXPECT_EQ(L"你好", CString("\xC4\xE3\xBA\xC3"));
  EXPECT_EQ(std::string("\xC4\xE3\xBA\xC3"), CString(L"你好").ToAnsi());
  // A null narrow pointer yields an empty string.
  EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(CString, SearchAndSlices) {
  CString s(L"C:\\Games\\Lumora\\");
  // The indices run C=0, ':'=1, '\\'=2, "Games"=3..7, '\\'=8, "Lumora"=9..14, and the final
  // '\\'=15. An out-of-range Left, Mid or Find start clamps or returns -1 instead of failing.
  EXPECT_EQ(2, s.Find(L'\\'));
  EXPECT_EQ(9, s.Find(L"Lumora"));
  EXPECT_EQ(-1, s.Find(L"none"));
  EXPECT_EQ(-1, s.Find(L'x', 99));
  EXPECT_EQ(15, s.ReverseFind(L'\\'));
  EXPECT_EQ(L"C:\\", s.Left(3));
  EXPECT_EQ(L"", s.Left(-1));
  EXPECT_EQ(s, s.Left(100));
  EXPECT_EQ(L"ra\\", s.Right(3));
  EXPECT_EQ(L"Games", s.Mid(3, 5));
  EXPECT_EQ(L"", s.Mid(50));
  EXPECT_EQ(L"Lumora\\", s.Mid(9));
}

TEST(CString, EditingInOnePassFromTheLeft) {
  // The literal holds a run of three backslashes after "D:" and a run of two after "Games".
  CString s(L"D:\\\\\\Games\\\\tmp_download");
  EXPECT_EQ(2, s.Replace(L"\\\\", L"\\"));  // three backslashes become two: one pass only
  EXPECT_EQ(L"D:\\\\Games\\tmp_download", s);
  CString t(L"  padded\t");
  EXPECT_EQ(L"padded", t.Trim());
  CString u(L"AbC");
  EXPECT_EQ(L"abc", u.MakeLower());
  EXPECT_EQ(L"ABC", u.MakeUpper());
  EXPECT_EQ(0, u.CompareNoCase(L"abc"));
  EXPECT_EQ(2, CString(L"a.b.c").Remove(L'.'));
  CString v(L"ac");
  v.Insert(1, L"b");
  EXPECT_EQ(L"abc", v);
  v.Delete(0, 2);
  EXPECT_EQ(L"c", v);
}

TEST(CString, BufferAccessAndTokens) {
  CString s;
  wchar_t* p = s.GetBuffer(260);
  wcscpy(p, L"C:\\Temp\\");
  // With no length given, ReleaseBuffer takes the length from the terminating null, which gives 8.
  s.ReleaseBuffer();
  EXPECT_EQ(L"C:\\Temp\\", s);
  EXPECT_EQ(8, s.GetLength());

  CString list(L"a;;b;c");
  int pos = 0;
  std::vector<std::wstring> tokens;
  // Empty tokens between ";;" are skipped. Tokenize sets pos to -1 once no token is left, so the
  // loop tests pos before it uses tok.
  for (CString tok = list.Tokenize(L";", pos); pos != -1; tok = list.Tokenize(L";", pos))
    tokens.push_back(tok.GetString());
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), tokens);
}

TEST(CStringArray, AddInsertRemove) {
  CStringArray a;
  // Add returns the index of the new element.
  EXPECT_EQ(0, a.Add(L"1/lumora.7z"));
  EXPECT_EQ(1, a.Add(L"2/data1.pak"));
  a.InsertAt(1, L"x");
  EXPECT_EQ(3, a.GetSize());
  EXPECT_EQ(L"x", a[1]);
  // Removing two elements from index 0 drops "1/lumora.7z" and the inserted "x".
  a.RemoveAt(0, 2);
  EXPECT_EQ(1, a.GetCount());
  EXPECT_EQ(L"2/data1.pak", a.GetAt(0));
  a.RemoveAt(5);  // out of range: nothing
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
}

}  // namespace
