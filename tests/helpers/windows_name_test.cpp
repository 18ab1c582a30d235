// The names Windows stores as written: devices, refused characters, trailing dots and blanks.
#include <gtest/gtest.h>

#include <windows.h>

#include "helpers/StringConv.h"
#include "helpers/WindowsName.h"

namespace {

TEST(WindowsName, DevicesWhateverTheCaseExtensionOrBlanks) {
  const struct {
    const wchar_t* name;
    bool device;
  } cases[] = {{L"CON", true},          {L"nul.txt", true},      {L"Aux.tar.gz", true},  {L"con .txt", true},
               {L"CONOUT$", true},      {L"com1", true},         {L"LPT9.pak", true},    {L"COM0", true},
               {L"lpt0.txt", true},     {L"COM\u00B9", true},    {L"lpt\u00B3.dat", true}, {L"COM\u00B4", false},
               {L"com10", false},       {L"console.txt", false}, {L"xcon", false},       {L"", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.device, IsWindowsDeviceName(c.name)) << testing::PrintToString(std::wstring(c.name));
    if (c.device) {
      EXPECT_FALSE(IsPlainWindowsName(std::wstring(c.name)));
    }
  }
}

TEST(WindowsName, PlainNames) {
  const struct {
    const wchar_t* name;
    bool plain;
  } cases[] = {{L"data0001.pak", true}, {L"说明.txt", true}, {L"..a", true},      {L".hidden", true},
               {L"a b.dat", true},      {L"data..pak", true}, {L"a..", false},   {L"data.pak.", false},
               {L"", false},            {L".", false},       {L"..", false},
               {L"a.", false},          {L"a ", false},     {L"a:stream", false}, {L"a/b", false},
               {L"a\\b", false},        {L"a?b", false},    {L"a*", false},      {L"a|b", false},
               {L"a\"b", false},        {L"<a>", false},    {L"a\x1f", false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.plain, IsPlainWindowsName(std::wstring(c.name))) << testing::PrintToString(std::wstring(c.name));
}

// A narrow name is judged after its conversion from the ANSI code page, as the file system sees it.
TEST(WindowsName, NarrowNamesAsTheFileSystemSeesThem) {
  EXPECT_TRUE(IsPlainWindowsName(std::string("data0001.pak")));
  EXPECT_FALSE(IsPlainWindowsName(std::string("x?.bin")));
  EXPECT_FALSE(IsPlainWindowsName(std::string("LPT9")));
  if (GetACP() == 936) {
    // A double-byte character whose second byte is a backslash's is no separator.
    std::string name = WStringToString(L"\u76f6.pak");  // 0xB1 0x5C in GBK
    ASSERT_EQ(0x5C, name[1]);
    EXPECT_TRUE(IsPlainWindowsName(name));
  }
}

// Windows compares the names of a folder's entries without regard to case.
TEST(WindowsName, SameEntryWhateverTheCase) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {{"data1.pak", "data1.pak", true}, {"data1.pak", "DATA1.PAK", true}, {"Lumora.7z", "lumora.7Z", true},
               {"data1.pak", "data1.pa", false}, {"data1.pak", "data1.pak ", false}, {"", "", true},
               {"data1.pak", "data2.pak", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, IsSameWindowsName(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(c.same, IsSameWindowsName(c.b, c.a)) << c.b << " / " << c.a;
  }
  if (GetACP() == 936) {
    // Letters beyond ASCII too, as the file system folds them (narrow text in the ANSI code page).
    EXPECT_TRUE(IsSameWindowsName(WStringToString(L"\u03b1.pak"), WStringToString(L"\u0391.PAK")));
    EXPECT_FALSE(IsSameWindowsName(WStringToString(L"\u8bf4.pak"), WStringToString(L"\u660e.pak")));
  }
}

}  // namespace
