// The target folder: every missing level is created protected, a level that cannot be made or is
// a link stops it.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "down/TargetDir.h"
#include "folder_creations.h"
#include "helpers/ProtectedFolder.h"
#include "helpers/StringConv.h"
#include "scratch_files.h"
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

// The engine's target is the install folder or its tmp_download: a link on the way is refused
// before a file is made (nothing is fetched through it), and every level made gets the protected
// rights (recorded as the system was handed them: Wine keeps none on the folder).
TEST(JudgeDir, RefusesALinkOnTheWayAndMakesEveryLevelProtected) {
  std::wstring base = rvtest::FreshDir("judge-links");
  std::wstring outside = base + L"\\outside";
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((base + L"\\game").c_str(), nullptr));
  helperstest::ScopedFolderLink link(base + L"\\link", outside);
  helperstest::ScopedFolderLink inner(base + L"\\game\\inner", outside);
  ASSERT_TRUE(link.made() && inner.made());
  const struct {
    const char* name;
    std::wstring path;
    bool ok;
    std::vector<std::wstring> created;
  } rows[] = {
      {"a fresh install folder", L"\\fresh\\game\\tmp_download\\", true,
       {L"\\fresh", L"\\fresh\\game", L"\\fresh\\game\\tmp_download"}},
      {"the existing install folder", L"\\game", true, {}},
      {"a link as a level", L"\\link\\game\\tmp_download\\", false, {}},
      {"a link inside the install folder", L"\\game\\inner\\", false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    rvtest::FolderCreations record;
    ASSERT_TRUE(record.Hooked());
    EXPECT_EQ(row.ok, JudgeDir(Narrow(base + row.path).c_str()));
    std::vector<std::wstring> created;
    for (const rvtest::FolderCreation& c : record.Calls()) {
      EXPECT_EQ(std::wstring(kProtectedFolderSddl), c.rights) << Narrow(c.path);
      created.push_back(c.path.substr(base.size()));
    }
    EXPECT_EQ(row.created, created);
    EXPECT_FALSE(IsFolder(Narrow(outside + L"\\game"))) << "made through the link";
  }
}
