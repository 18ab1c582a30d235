// Protected folders: created with an access list that lets only SYSTEM and Administrators write.
#include "helpers/ProtectedFolder.h"

#include <aclapi.h>

namespace {

// A well-known SID in a buffer of its own.
struct WellKnownSid {
  explicit WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof bytes;
    ok = CreateWellKnownSid(type, nullptr, bytes, &size) != FALSE;
  }
  PSID Get() { return bytes; }
  BYTE bytes[SECURITY_MAX_SID_SIZE] = {};
  bool ok;
};

// The process token's user, as TOKEN_USER bytes; empty when the token cannot be read.
std::vector<BYTE> ProcessUser() {
  std::vector<BYTE> user;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  user.resize(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
  CloseHandle(token);
  return user;
}

PSID UserSid(std::vector<BYTE>& tokenUser) { return reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid; }

}  // namespace

std::vector<BYTE> ProtectedFolderSecurity() {
  WellKnownSid system(WinLocalSystemSid), admins(WinBuiltinAdministratorsSid);
  std::vector<BYTE> userBytes = ProcessUser();
  if (!system.ok || !admins.ok || userBytes.empty()) return {};
  PSID user = UserSid(userBytes);

  DWORD aclSize = sizeof(ACL);
  for (PSID sid : {system.Get(), admins.Get(), user})
    aclSize += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  std::vector<BYTE> aclBytes(aclSize);
  ACL* acl = reinterpret_cast<ACL*>(aclBytes.data());
  // The user's own unelevated programs run as the same user, so the user gets no right that
  // changes anything; this run writes through its Administrators membership.
  const DWORD inherit = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, system.Get()) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_ALL_ACCESS, admins.Get()) ||
      !AddAccessAllowedAceEx(acl, ACL_REVISION, inherit, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, user))
    return {};

  SECURITY_DESCRIPTOR sd;
  // The owner may always change the list: it must not be the user. Protected: %TEMP%'s
  // entries, which give the user full control, are not inherited.
  if (!InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&sd, admins.Get(), FALSE) ||
      !SetSecurityDescriptorGroup(&sd, admins.Get(), FALSE) ||
      !SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
    return {};
  DWORD size = 0;
  MakeSelfRelativeSD(&sd, nullptr, &size);
  std::vector<BYTE> relative(size);
  if (size == 0 || !MakeSelfRelativeSD(&sd, relative.data(), &size)) return {};
  return relative;
}

bool CreateProtectedFolder(const std::wstring& path) {
  std::vector<BYTE> sd = ProtectedFolderSecurity();
  if (sd.empty()) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, sd.data(), FALSE};
  return CreateDirectoryW(path.c_str(), &attributes) != FALSE;
}

bool SystemKeepsOwners() {
  // On Windows the Windows folder is never the user's.
  wchar_t windows[MAX_PATH] = L"";
  std::vector<BYTE> user = ProcessUser();
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!GetWindowsDirectoryW(windows, MAX_PATH) || user.empty() ||
      GetNamedSecurityInfoW(windows, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                            nullptr, &sd) != ERROR_SUCCESS)
    return true;
  bool kept = !owner || !EqualSid(owner, UserSid(user));
  LocalFree(sd);
  return kept;
}

bool HasTrustedOwner(HANDLE handle) {
  static const bool ownersKept = SystemKeepsOwners();
  if (!ownersKept) return true;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &sd) != ERROR_SUCCESS)
    return false;
  bool trusted = owner && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                           IsWellKnownSid(owner, WinLocalSystemSid));
  LocalFree(sd);
  return trusted;
}
