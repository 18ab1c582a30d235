// The target folder: every missing level is created, a level that cannot be made stops it.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "down/TargetDir.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

namespace {

std::string Narrow(const std::wstring& path) { return WStringToString(path); }

bool IsFolder(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST(JudgeDir, CreatesEveryMissingLevelWithEitherSeparator) {
  std::string base = Narrow(rvtest::FreshDir("judge"));
  std::string forward = base + "/games/new/dir";
  for (char& c : forward) {
    if (c == '\\') c = '/';
  }
  ASSERT_TRUE(JudgeDir(forward.c_str()));
  EXPECT_TRUE(IsFolder(base + "\\games"));
  EXPECT_TRUE(IsFolder(base + "\\games\\new\\dir"));
  EXPECT_TRUE(JudgeDir((base + "\\games\\new\\dir\\").c_str()));  // all there already
  EXPECT_TRUE(JudgeDir((base + "\\games\\empty\\").c_str()));
  EXPECT_TRUE(JudgeDir((base + "\\games\\empty").c_str()));       // an empty folder exists too
}

TEST(JudgeDir, StopsAtALevelThatCannotBeMade) {
  std::string base = Narrow(rvtest::FreshDir("judge-file"));
  HANDLE file = CreateFileA((base + "\\taken").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  EXPECT_FALSE(JudgeDir((base + "\\taken\\below\\deeper").c_str()));
  EXPECT_FALSE(IsFolder(base + "\\taken\\below"));
  // The levels made before the failing one stay.
  EXPECT_FALSE(JudgeDir((base + "\\fresh\\bad?name\\x").c_str()));
  EXPECT_TRUE(IsFolder(base + "\\fresh"));

  EXPECT_FALSE(JudgeDir(nullptr));
  EXPECT_FALSE(JudgeDir(""));
  std::string tooLong = base + "\\" + std::string(260, 'd');
  EXPECT_FALSE(JudgeDir(tooLong.c_str()));
}
