// Every level of a program's path, held and checked: each judged in its role, held against renames
// and deletion while the program can still start, and refused where a level is a link, leads
// elsewhere or lies on a volume without ACLs. Wine answers one default descriptor for every file,
// so the descriptors come through the test seam; the levels themselves are real.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "helpers/AdminOnlyChain.h"
#include "scratch_files.h"
#include "test_paths.h"

namespace {

const wchar_t kProgramFilesLike[] = L"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
// A drive's root where Authenticated Users may add folders: fine above, not as the program's own.
const wchar_t kUsersMayAdd[] = L"O:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x4;;;AU)";
const wchar_t kUserOwned[] = L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;S-1-5-21-1-2-3-1001)";

// The seam's descriptors for as long as the object lives.
class Pretending {
 public:
  explicit Pretending(const AdminOnlyChainPretence& pretence) : m_pretence(pretence) {
    g_adminOnlyChainPretence = &m_pretence;
  }
  ~Pretending() { g_adminOnlyChainPretence = nullptr; }

 private:
  AdminOnlyChainPretence m_pretence;
};
const AdminOnlyChainPretence kAllTrusted = {kProgramFilesLike, kProgramFilesLike, kProgramFilesLike, false};

// <scratch>\upper\game\autoUpdate.exe, the program a copy of this test program.
struct Tree {
  std::wstring upper, folder, program;
};
Tree MakeTree(const std::string& name) {
  Tree t;
  t.upper = rvtest::FreshDir(name) + L"\\upper";
  t.folder = t.upper + L"\\game";
  t.program = t.folder + L"\\autoUpdate.exe";
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (!CreateDirectoryW(t.upper.c_str(), nullptr) || !CreateDirectoryW(t.folder.c_str(), nullptr) ||
      !CopyFileW(self, t.program.c_str(), FALSE))
    ADD_FAILURE() << "the tree was not made";
  return t;
}

struct Held {
  bool adminOnly;
  std::string why;
};
Held HoldOnce(const std::wstring& program) {
  AdminOnlyChain chain;
  bool adminOnly = chain.Hold(program);
  return {adminOnly, chain.Why()};
}

TEST(AdminOnlyChain, JudgesTheProgramAndItsFolderAsOwnLevelsAndTheRestAsUpperOnes) {
  const Tree tree = MakeTree("chain_roles");
  // Levels are named by their depth below the drive's root.
  size_t depth = 1;
  for (wchar_t c : tree.program.substr(3)) depth += c == L'\\';
  const std::string program = "the program (depth " + std::to_string(depth) + "): ";
  const std::string folder = "the program's folder (depth " + std::to_string(depth - 1) + "): ";
  const struct Row {
    const char* what;
    AdminOnlyChainPretence pretence;
    bool adminOnly;
    std::string why;
  } rows[] = {
      {"all Program Files-like", kAllTrusted, true, ""},
      {"users may add folders above", {kUsersMayAdd, kProgramFilesLike, kProgramFilesLike, false}, true, ""},
      {"users may add folders to the program's folder",
       {kProgramFilesLike, kUsersMayAdd, kProgramFilesLike, false}, false, folder + "S-1-5-11 may 0x00000004"},
      {"users may add to the program", {kProgramFilesLike, kProgramFilesLike, kUsersMayAdd, false}, false,
       program + "S-1-5-11 may 0x00000004"},
      {"a user owns the levels above", {kUserOwned, kProgramFilesLike, kProgramFilesLike, false}, false,
       "the drive's root (depth 0): owner S-1-5-21-1-2-3-1001"},
      {"a volume without persistent ACLs", {kProgramFilesLike, kProgramFilesLike, kProgramFilesLike, true}, false,
       "the drive's root: a volume without persistent ACLs (pretended)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Pretending pretending(row.pretence);
    Held held = HoldOnce(tree.program);
    EXPECT_EQ(row.adminOnly, held.adminOnly) << held.why;
    EXPECT_EQ(row.why, held.why);
  }
}

std::string Narrow(const std::wstring& path) { return helperstest::Narrow(path); }

// While the chain holds its levels none of them can be renamed, deleted or written, and the program
// still starts; once the chain goes, they can be renamed again.
TEST(AdminOnlyChain, HoldsEveryLevelAgainstRenamesAndWritesWhileTheProgramStillStarts) {
  const Tree tree = MakeTree("chain_hold");
  Pretending pretending(kAllTrusted);
  {
    AdminOnlyChain chain;
    ASSERT_TRUE(chain.Hold(tree.program)) << chain.Why();
    for (const std::wstring& level : {tree.upper, tree.folder, tree.program}) {
      SCOPED_TRACE(Narrow(level));
      EXPECT_FALSE(MoveFileW(level.c_str(), (level + L"-moved").c_str()));
      EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    }
    EXPECT_FALSE(DeleteFileW(tree.program.c_str()));
    HANDLE writer = CreateFileW(tree.program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer) << "the program was opened for writing";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

    // The program (a copy of this test program, told to run no test) starts while held.
    std::wstring command = L"\"" + tree.program + L"\" --gtest_filter=-*";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(CreateProcessW(tree.program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                               tree.folder.c_str(), &startup, &info))
        << GetLastError();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 60000));
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(0u, code);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  EXPECT_TRUE(MoveFileW(tree.folder.c_str(), (tree.folder + L"-moved").c_str())) << GetLastError();
}

// A level that is a link (a junction on Windows, which its own open shows as a reparse point; a host
// symbolic link under Wine, which the open follows, so the handle's path is the target's), a
// program that is missing or is no file, and paths of another form are refused before any
// descriptor counts.
TEST(AdminOnlyChain, RefusesLinksPathsLeadingElsewhereAndPathsOfAnotherForm) {
  const Tree tree = MakeTree("chain_refusals");
  const std::wstring base = tree.upper.substr(0, tree.upper.rfind(L'\\'));
  helperstest::ScopedFolderLink folderLink(base + L"\\game-link", tree.folder);
  helperstest::ScopedFolderLink upperLink(base + L"\\upper-link", tree.upper);
  ASSERT_TRUE(folderLink.made() && upperLink.made());
  std::wstring slashed = tree.program;
  slashed[slashed.rfind(L'\\')] = L'/';
  size_t depth = 1;
  for (wchar_t c : tree.program.substr(3)) depth += c == L'\\';
  const std::string form = "not a full path on a drive";
  auto link = [](const std::string& what, size_t at) {
    return helperstest::IsWine() ? what + " (depth " + std::to_string(at) + ") is elsewhere"
                                 : what + " is a reparse point (attributes 0x410)";
  };
  const struct Row {
    const char* what;
    std::wstring program;
    std::string why;
  } rows[] = {
      {"the program's folder a link", base + L"\\game-link\\autoUpdate.exe", link("the program's folder", depth - 2)},
      {"an upper level a link", base + L"\\upper-link\\game\\autoUpdate.exe", link("an upper level", depth - 2)},
      {"a folder in the program's place", tree.folder, "the program is not what its place wants (attributes 0x10)"},
      {"no program", tree.folder + L"\\missing.exe", "depth " + std::to_string(depth) + ": not opened (error 2)"},
      {"a relative path", L"upper\\game\\autoUpdate.exe", form},
      {"a drive-relative path", L"Z:autoUpdate.exe", form},
      {"a network path", L"\\\\server\\share\\autoUpdate.exe", form},
      {"a device path", L"\\\\?\\" + tree.program, form},
      {"a level \"..\"", tree.folder + L"\\..\\game\\autoUpdate.exe", form},
      {"a level \".\"", tree.folder + L"\\.\\autoUpdate.exe", form},
      {"an empty level", tree.folder + L"\\\\autoUpdate.exe", form},
      {"a slash", slashed, form},
      {"a trailing backslash", tree.program + L"\\", form},
      {"a stream", tree.program + L":s", form},
  };
  Pretending pretending(kAllTrusted);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Held held = HoldOnce(row.program);
    EXPECT_FALSE(held.adminOnly);
    EXPECT_EQ(row.why, held.why);
  }
  EXPECT_TRUE(HoldOnce(tree.program).adminOnly) << "the tree itself passes";
}

}  // namespace
