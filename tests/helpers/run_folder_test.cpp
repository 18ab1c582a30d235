// Run folders: each start makes a protected folder of its own and removes those of ended runs,
// never a live run's, nor anything an unelevated program could have put there.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "child_process.h"
#include "helpers/ProtectedFolder.h"
#include "helpers/RunFolder.h"
#include "helpers/StringConv.h"
#include "helpers/TempAssetFolder.h"
#include "scratch_files.h"
#include "temp_folder_at.h"
#include "test_paths.h"

namespace {

using helperstest::StartChild;
using helperstest::TempFolderAt;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The run folders under the asset folder now, by name.
std::set<std::wstring> RunFolders() { return rvtest::FolderNames(GetTempAssetFolder() + L"run*"); }

// The folder's name, from the path a run wrote ("...\run12-ab\").
std::wstring NameOf(const std::wstring& folder) {
  std::wstring trimmed = folder.substr(0, folder.size() - 1);
  return trimmed.substr(trimmed.rfind(L'\\') + 1);
}

// One start of a run in a child process: its folder once it has written it ("" after 30 s).
class ChildRun {
 public:
  ChildRun(const std::wstring& scratch, const std::wstring& tag, bool stay) {
    out_ = scratch + L"\\" + tag + L".out";
    started_ = StartChild(L"run-start \"" + out_ + L"\"" + (stay ? L" stay" : L""), &pi_);
  }
  ~ChildRun() {
    if (!started_) return;
    End();
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  std::wstring Folder() {
    for (int waited = 0; started_ && waited < 30000; waited += 50) {
      std::string text = rvtest::ReadFileBytes(out_);
      if (!text.empty()) return StringToWString(text);
      Sleep(50);
    }
    return std::wstring();
  }
  void WaitEnd() { WaitForSingleObject(pi_.hProcess, 30000); }
  void End() {
    TerminateProcess(pi_.hProcess, 1);
    WaitEnd();
  }

 private:
  std::wstring out_;
  PROCESS_INFORMATION pi_ = {};
  bool started_ = false;
};

// Each start leaves its own folder and removes the ones of starts that have ended; a run still
// going keeps its folder through any number of other starts.
TEST(RunFolders, AStartRemovesTheFoldersOfEndedRunsAndKeepsALiveOne) {
  std::wstring scratch = rvtest::FreshDir("run_starts");
  TempFolderAt redirect(scratch);
  ChildRun live(scratch, L"live", true);
  std::wstring liveFolder = live.Folder();
  ASSERT_FALSE(liveFolder.empty());
  ASSERT_TRUE(rvtest::WriteFileBytes(liveFolder + L"agreement.html", "page")) << "this run writes its folder";

  ChildRun first(scratch, L"first", false);
  std::wstring firstFolder = first.Folder();
  first.WaitEnd();
  ChildRun second(scratch, L"second", false);
  std::wstring secondFolder = second.Folder();
  second.WaitEnd();
  ASSERT_FALSE(firstFolder.empty());
  ASSERT_FALSE(secondFolder.empty());
  EXPECT_EQ((std::set<std::wstring>{NameOf(liveFolder), NameOf(secondFolder)}), RunFolders());
  EXPECT_EQ("page", rvtest::ReadFileBytes(liveFolder + L"agreement.html"));

  live.End();
  ChildRun third(scratch, L"third", false);
  std::wstring thirdFolder = third.Folder();
  third.WaitEnd();
  ASSERT_FALSE(thirdFolder.empty());
  EXPECT_EQ((std::set<std::wstring>{NameOf(thirdFolder)}), RunFolders()) << "the ended live run's too";
}

// A pid whose process has ended (its handle closed unless keepHandle).
DWORD EndedPid(HANDLE* keepHandle = nullptr) {
  PROCESS_INFORMATION pi = {};
  if (!StartChild(L"", &pi)) return 0;
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  if (keepHandle) *keepHandle = pi.hProcess;
  else CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

unsigned long long OwnStart() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// A folder owned by the user, as every folder an unelevated program of the user makes.
bool MakeUserOwnedFolder(const std::wstring& path) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof user;
  bool known = GetTokenInformation(token, TokenUser, user, size, &size) != FALSE;
  CloseHandle(token);
  SECURITY_DESCRIPTOR sd;
  if (!known || !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&sd, reinterpret_cast<TOKEN_USER*>(user)->User.Sid, FALSE))
    return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, &sd, FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

// True where a folder open without delete sharing cannot be opened for deletion (Windows); Wine
// checks no share modes on folders.
bool FolderShareModesHold(const std::wstring& scratch) {
  std::wstring folder = scratch + L"\\share_probe";
  CreateDirectoryW(folder.c_str(), nullptr);
  HANDLE hold = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  HANDLE other = CreateFileW(folder.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  bool holds = other == INVALID_HANDLE_VALUE;
  if (!holds) CloseHandle(other);
  CloseHandle(hold);
  RemoveDirectoryW(folder.c_str());
  return holds;
}

// Folders made in the asset folder by the test itself, one per case, then one removal.
TEST(RunFolders, RemovesOnlyFoldersOfThisProgramWhoseRunHasEnded) {
  std::wstring scratch = rvtest::FreshDir("run_cases");
  TempFolderAt redirect(scratch);
  std::wstring parent = GetTempAssetFolder();
  HANDLE zombie = nullptr;
  DWORD ended = EndedPid(), endedHeld = EndedPid(&zombie), self = GetCurrentProcessId();
  ASSERT_TRUE(ended && endedHeld && zombie);
  unsigned long long start = OwnStart();
  ASSERT_NE(0u, start);
  std::wstring dead = std::to_wstring(ended);

  const struct { std::wstring name; bool removed; const char* why; } cases[] = {
      {RunFolderName(ended, start, 0x1a), true, "its process has ended"},
      {RunFolderName(endedHeld, start, 0x2b), true, "ended, though a handle to it is still open"},
      {RunFolderName(self, start + 1, 0x3c), true, "its pid names a process that started at another time"},
      {RunFolderName(self, start, 0x4d), false, "its process runs"},
      {L"run" + dead + L"-5e", true, "an earlier version's, its process has ended"},
      {L"run" + std::to_wstring(self) + L"-6f", false, "an earlier version's, its pid's process runs"},
      {L"run" + dead, false, "not a run's name"},
      {L"run" + dead + L"-", false, "not a run's name"},
      {L"run" + dead + L"-7g", false, "not a run's name"},
      {L"runx" + dead + L"-8", false, "not a run's name"},
      {RunFolderName(ended, start, 9) + L"-9", false, "not a run's name"},
  };
  for (const auto& c : cases) {
    std::wstring folder = parent + c.name;
    ASSERT_TRUE(CreateProtectedFolder(folder)) << c.why;
    ASSERT_TRUE(rvtest::WriteFileBytes(folder + L"\\style.css", "css")) << c.why;
  }

  RemoveEndedRunFolders(parent);
  for (const auto& c : cases) {
    EXPECT_EQ(c.removed, !Exists(parent + c.name)) << c.why;
    if (!c.removed) {
      EXPECT_EQ("css", rvtest::ReadFileBytes(parent + c.name + L"\\style.css")) << c.why;
    }
  }
  CloseHandle(zombie);
}

// What an unelevated program of the user may put in the shared folder under a run's name: a
// folder of its own, or a link to a folder it may not change. Deleting in it with this run's
// rights would delete for that program; both stay, with their content.
TEST(RunFolders, LeavesWhatAnUnelevatedProgramCouldHavePutThere) {
  std::wstring scratch = rvtest::FreshDir("run_planted");
  TempFolderAt redirect(scratch);
  std::wstring parent = GetTempAssetFolder();
  DWORD dead = EndedPid();
  ASSERT_NE(0u, dead);

  // Where the system keeps no owners (Wine) a folder the user made cannot be told from one of
  // this program's: only the link is checked there.
  std::wstring planted = parent + RunFolderName(dead, 0, 1);
  bool ownersKept = SystemKeepsOwners();
  if (ownersKept) {
    ASSERT_TRUE(MakeUserOwnedFolder(planted));
    ASSERT_TRUE(rvtest::WriteFileBytes(planted + L"\\style.css", "planted"));
  }
  std::wstring target = scratch + L"\\system";
  ASSERT_TRUE(CreateProtectedFolder(target));
  ASSERT_TRUE(rvtest::WriteFileBytes(target + L"\\style.css", "precious"));
  std::wstring link = parent + RunFolderName(dead, 0, 2);
  ASSERT_TRUE(helperstest::MakeFolderLink(link, target));

  RemoveEndedRunFolders(parent);
  if (ownersKept) {
    EXPECT_EQ("planted", rvtest::ReadFileBytes(planted + L"\\style.css"));
  }
  EXPECT_EQ("precious", rvtest::ReadFileBytes(target + L"\\style.css"));
  EXPECT_TRUE(Exists(link));
  helperstest::RemoveFolderLink(link);
}

// This run's folder: named after the run, protected.
TEST(RunFolders, ThisRunsFolderIsNamedAfterTheRunAndProtected) {
  std::wstring scratch = rvtest::FreshDir("run_own");
  TempFolderAt redirect(scratch);
  std::wstring folder = MakeFreshAssetFolder();
  ASSERT_FALSE(folder.empty());
  std::wstring expected = GetTempAssetFolder() + RunFolderName(GetCurrentProcessId(), OwnStart(), 0);
  EXPECT_EQ(expected.substr(0, expected.size() - 8), folder.substr(0, expected.size() - 8));
  EXPECT_EQ(expected.size() + 1, folder.size());
  HANDLE dir = CreateFileW(folder.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, dir);
  EXPECT_TRUE(HasTrustedOwner(dir));
  CloseHandle(dir);
  EXPECT_NE(folder, MakeFreshAssetFolder()) << "a second folder of the same run has a name of its own";
}

// A run holds its folder open without delete sharing: no program renames it to put another in
// its place, and no start removes it, even one that took its run for ended.
TEST(RunFolders, AHeldFolderCannotBeSwappedNorRemoved) {
  std::wstring scratch = rvtest::FreshDir("run_held");
  if (!FolderShareModesHold(scratch))
    GTEST_SKIP() << "Wine checks no share modes on folders: a folder open without delete sharing can be "
                    "renamed and deleted there, so only the pid tells a live run";
  TempFolderAt redirect(scratch);
  std::wstring own = MakeFreshAssetFolder();
  ASSERT_FALSE(own.empty());
  std::wstring path = own.substr(0, own.size() - 1);
  EXPECT_FALSE(MoveFileW(path.c_str(), (path + L"-moved").c_str()));
  EXPECT_TRUE(Exists(own));

  std::wstring parent = GetTempAssetFolder();
  std::wstring held = parent + RunFolderName(EndedPid(), 0, 0x5e);
  ASSERT_TRUE(CreateProtectedFolder(held));
  ASSERT_TRUE(rvtest::WriteFileBytes(held + L"\\style.css", "css"));
  HANDLE hold = CreateFileW(held.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, hold);
  RemoveEndedRunFolders(parent);
  EXPECT_EQ("css", rvtest::ReadFileBytes(held + L"\\style.css"));
  CloseHandle(hold);
  RemoveEndedRunFolders(parent);
  EXPECT_FALSE(Exists(held)) << "once its run lets it go";
}

}  // namespace
