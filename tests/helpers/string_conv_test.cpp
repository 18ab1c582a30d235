// Code-page conversions: GBK (the harness's ANSI code page 936) and UTF-8 against known bytes.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "helpers/StringConv.h"

TEST(StringConv, AnsiCodePageIsGbk) { ASSERT_EQ(936u, GetACP()); }

struct AnsiCase {
  const char* name;
  std::string narrow;
  std::wstring wide;
};

// "中文" is D6D0 CEC4 in GBK; "安装" is B0B2 D7B0.
const AnsiCase kAnsiCases[] = {
    {"empty", "", L""},
    {"ascii", "C:\\Games\\lumora.7z", L"C:\\Games\\lumora.7z"},
    {"chinese", "\xD6\xD0\xCE\xC4", L"\x4E2D\x6587"},
    {"mixed path", "D:\\\xB0\xB2\xD7\xB0\\x.pak", L"D:\\\x5B89\x88C5\\x.pak"},
};

TEST(StringConv, GbkBytesAndWideTextConvertBothWays) {
  for (const auto& c : kAnsiCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.wide, StringToWString(c.narrow));
    EXPECT_EQ(c.narrow, WStringToString(c.wide));
  }
}

TEST(StringConv, CharacterOutsideGbkBecomesDefaultCharacter) {
  // Thai ko kai has no GBK code; the code page's default character is '?'.
  EXPECT_EQ("a?b", WStringToString(L"a\x0E01" L"b"));
}

TEST(StringConv, NarrowTextStopsAtEmbeddedNul) {
  EXPECT_EQ(L"ab", StringToWString(std::string("ab\0cd", 5)));
}

struct Utf8Case {
  const char* name;
  std::wstring wide;
  std::string utf8;
};

const Utf8Case kUtf8Cases[] = {
    {"empty", L"", ""},
    {"ascii", L"Windows_10", "Windows_10"},
    {"chinese", L"\x4E2D\x6587", "\xE4\xB8\xAD\xE6\x96\x87"},
    {"outside gbk", L"\x0E01", "\xE0\xB8\x81"},
    {"surrogate pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"stops at first nul", std::wstring(L"ab\0cd", 5), "ab"},
};

TEST(StringConv, WideTextToUtf8) {
  for (const auto& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.utf8, WStringToUtf8(c.wide));
  }
}
