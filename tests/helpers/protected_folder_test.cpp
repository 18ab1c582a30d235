// A protected folder (and what is made inside it) can be read but not changed by a token of the
// same user without the Administrators group, as the user's unelevated programs run; this run
// changes it through its Administrators membership.
#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <vector>

#include "helpers/ProtectedFolder.h"
#include "test_paths.h"

namespace {

// An impersonation token for access checks: this process's own, or the same with the
// Administrators group for deny only (the user's token before elevation).
HANDLE CheckToken(bool withoutAdministrators) {
  HANDLE own = nullptr, primary = nullptr, impersonation = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY, &own))
    return nullptr;
  if (withoutAdministrators) {
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size);
    SID_AND_ATTRIBUTES deny = {admins, 0};
    if (!CreateRestrictedToken(own, 0, 1, &deny, 0, nullptr, 0, nullptr, &primary)) primary = nullptr;
    CloseHandle(own);
  } else {
    primary = own;
  }
  if (!primary) return nullptr;
  if (!DuplicateToken(primary, SecurityImpersonation, &impersonation)) impersonation = nullptr;
  CloseHandle(primary);
  return impersonation;
}

// The owner, group and access list of a file or folder as stored.
std::vector<BYTE> SecurityOf(const std::wstring& path) {
  const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD size = 0;
  GetFileSecurityW(path.c_str(), what, nullptr, 0, &size);
  std::vector<BYTE> sd(size);
  if (size == 0 || !GetFileSecurityW(path.c_str(), what, sd.data(), size, &size)) sd.clear();
  return sd;
}

// True when the descriptor grants the token every right asked for.
bool Grants(std::vector<BYTE>& sd, HANDLE token, DWORD rights) {
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
  BYTE privileges[256];
  DWORD privilegesSize = sizeof privileges, granted = 0;
  BOOL status = FALSE;
  if (!AccessCheck(sd.data(), token, rights, &mapping, reinterpret_cast<PRIVILEGE_SET*>(privileges),
                   &privilegesSize, &granted, &status)) {
    ADD_FAILURE() << "AccessCheck failed: " << GetLastError();
    return false;
  }
  return status && (granted & rights) == rights;
}

// Every right that changes a folder or file, or its access list, or lets it be swapped.
const struct { const char* name; DWORD right; } kChanges[] = {
    {"write data / add file", FILE_WRITE_DATA},
    {"append data / add folder", FILE_APPEND_DATA},
    {"write extended attributes", FILE_WRITE_EA},
    {"write attributes", FILE_WRITE_ATTRIBUTES},
    {"delete child", FILE_DELETE_CHILD},
    {"delete", DELETE},
    {"write access list", WRITE_DAC},
    {"take ownership", WRITE_OWNER},
};

class ProtectedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = rvtest::FreshDir("protected") + L"\\run";
    ASSERT_TRUE(CreateProtectedFolder(folder_)) << GetLastError();
    unelevated_ = CheckToken(true);
    own_ = CheckToken(false);
    ASSERT_TRUE(unelevated_ && own_) << GetLastError();
  }
  void TearDown() override {
    if (unelevated_) CloseHandle(unelevated_);
    if (own_) CloseHandle(own_);
  }
  // The unelevated token may read and list, change nothing; this run may do everything.
  void ExpectProtected(std::vector<BYTE>& sd, const char* what) {
    for (const auto& change : kChanges) {
      EXPECT_FALSE(Grants(sd, unelevated_, change.right)) << what << ": " << change.name;
      EXPECT_TRUE(Grants(sd, own_, change.right)) << what << ": " << change.name;
    }
    EXPECT_TRUE(Grants(sd, unelevated_, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE)) << what;
  }
  std::wstring folder_;
  HANDLE unelevated_ = nullptr, own_ = nullptr;
};

// The descriptor folders are made with. Its owner may always rewrite the list: the
// Administrators group, not the user; the parent's entries (full control for the user) are not
// inherited.
TEST_F(ProtectedFolderTest, TheDescriptorLetsTheUsersUnelevatedProgramsReadButChangeNothing) {
  std::vector<BYTE> sd = ProtectedFolderSecurity();
  ASSERT_FALSE(sd.empty());
  ExpectProtected(sd, "descriptor");
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(sd.data(), &owner, &defaulted));
  EXPECT_TRUE(owner && IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(sd.data(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
}

// Read back from the folder and from a file this run writes inside it (what the page view later
// reads): the file inherits the folder's list.
TEST_F(ProtectedFolderTest, TheFolderAndWhatIsWrittenInsideKeepIt) {
  std::wstring file = folder_ + L"\\agreement.html";
  ASSERT_TRUE(rvtest::WriteFileBytes(file, "<html>page</html>")) << "this run writes inside";
  if (!SystemKeepsOwners())
    GTEST_SKIP() << "Wine keeps no owner or access list on files (it reports one made from the Unix "
                    "mode bits, owned by the user): only the descriptor they are made with can be checked";
  for (const std::wstring& path : {folder_, file}) {
    std::vector<BYTE> sd = SecurityOf(path);
    ASSERT_FALSE(sd.empty()) << GetLastError();
    ExpectProtected(sd, path == file ? "file" : "folder");
  }
  HANDLE dir = CreateFileW(folder_.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, dir);
  EXPECT_TRUE(HasTrustedOwner(dir));
  CloseHandle(dir);
}

TEST_F(ProtectedFolderTest, AnExistingFolderIsNotTakenOver) {
  EXPECT_FALSE(CreateProtectedFolder(folder_));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
}

}  // namespace
