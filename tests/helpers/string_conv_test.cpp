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

// Whether text comes back unchanged from a code page: a replaced character and a best-fit
// look-alike both fail, in the ANSI code page (936 here) and in others.
TEST(StringConv, SurvivesCodePageOnlyWithoutReplacementOrLookAlike) {
  const struct {
    const char* name;
    unsigned codePage;
    std::wstring text;
    bool survives;
  } cases[] = {
      {"empty", CP_ACP, L"", true},
      {"ascii", CP_ACP, L"C:\\Games\\Lumora", true},
      {"chinese", CP_ACP, L"D:\\\x6E38\x620F", true},
      {"chinese in 936", 936, L"D:\\\x6E38\x620F", true},
      {"thai in 936", 936, L"C:\\\x0E01", false},
      // Code page 936 gives superscript two as '2': "Lumora\x00B2" would become "Lumora2".
      {"best-fit look-alike in 936", 936, L"C:\\Lumora\x00B2", false},
      {"korean in 936", 936, L"C:\\\xAC8C\xC784", false},
      {"emoji in 936", 936, L"C:\\\xD83C\xDFAE", false},
      {"lone surrogate in 936", 936, L"C:\\\xD83Cx", false},
      {"latin in 1252", 1252, L"C:\\Caf\x00E9", true},
      {"chinese in 1252", 1252, L"D:\\\x6E38\x620F", false},
      {"fullwidth reverse solidus in 1252", 1252, L"C:\\Games\xFF3Cx", false},
      {"fullwidth letters in 1252", 1252, L"C:\\\xFF27\xFF41\xFF4D\xFF45", false},
      {"emoji in utf-8", CP_UTF8, L"C:\\\xD83C\xDFAE", true},
      {"lone surrogate in utf-8", CP_UTF8, L"C:\\\xD83Cx", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.survives, SurvivesCodePage(c.text, c.codePage));
  }
}
