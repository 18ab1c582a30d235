// Appending lines to the uninstall list: relative paths, GBK text, and two threads at once.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <thread>

#include "helpers/FileHelpers.h"
#include "test_paths.h"

// The list is never emptied between cases, so `expected` accumulates and each check compares the
// whole file; after the second case it must hold "\data\x.pak\r\n" followed by "data\y.pak\r\n".
TEST(AppendLineToFile, WritesPathRelativeToTheFolder) {
  std::wstring dir = rvtest::FreshDir("append_relative");
  std::wstring list = dir + L"\\uins0000.dat";
  struct Case {
    const char* name;
    std::wstring line, folder;
    // The bytes the line adds: the folder's text is cut from the front when the line starts with
    // it, the rest is in GBK, and CRLF ends it. A folder given with a trailing backslash therefore
    // leaves no leading separator.
    std::string written;
  } cases[] = {
      {"full path below the folder", dir + L"\\data\\x.pak", dir, "\\data\\x.pak\r\n"},
      {"folder with a trailing backslash", dir + L"\\data\\y.pak", dir + L"\\", "data\\y.pak\r\n"},
      {"line outside the folder", L"C:\\other\\z.pak", dir, "C:\\other\\z.pak\r\n"},
      {"chinese name, in GBK", dir + L"\\\x4E2D\x6587.txt", dir, "\\\xD6\xD0\xCE\xC4.txt\r\n"},
  };
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppendLineToFile(c.line.c_str(), c.folder.c_str(), L"uins0000.dat");
    expected += c.written;
    EXPECT_EQ(expected, rvtest::ReadFileBytes(list));
  }
}

// The list's folder does not exist, and the call must not create it.
TEST(AppendLineToFile, MissingFolderWritesNothing) {
  std::wstring dir = rvtest::FreshDir("append_missing") + L"\\absent";
  AppendLineToFile(L"x", dir.c_str(), L"uins0000.dat");
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(dir.c_str()));
}

// Two threads append 3000 lines each to one list at the same time, so any lost or torn append
// shows up in the count or in a missing line.
TEST(AppendLineToFile, TwoThreadsLoseNoLine) {
  std::wstring dir = rvtest::FreshDir("append_threads");
  const int kLines = 3000;
  auto writer = [&](wchar_t tag) {
    for (int i = 0; i < kLines; ++i) {
      std::wstring line = dir + L"\\" + tag + std::to_wstring(i) + L".pak";
      AppendLineToFile(line.c_str(), dir.c_str(), L"uins0000.dat");
    }
  };
  std::thread a(writer, L'a'), b(writer, L'b');
  a.join();
  b.join();

  std::istringstream text(rvtest::ReadFileBytes(dir + L"\\uins0000.dat"));
  std::set<std::string> seen;
  std::string line;
  int count = 0;
  // std::getline splits only at '\n', so each line keeps its '\r'; that is why the lookups below
  // end in ".pak\r".
  while (std::getline(text, line)) {
    ++count;
    seen.insert(line);
  }
  // With 6000 lines in all and each of the 6000 expected lines present once, no line was dropped,
  // duplicated or split.
  EXPECT_EQ(2 * kLines, count);
  for (char tag : {'a', 'b'})
    for (int i = 0; i < kLines; ++i)
      ASSERT_EQ(1u, seen.count("\\" + std::string(1, tag) + std::to_string(i) + ".pak\r"))
          << tag << i;
}
