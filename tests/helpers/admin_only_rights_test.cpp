// The judgement of security descriptors: which owners and entries leave a level of a program's
// path to the administrators alone, as a folder above the program and as its own folder or file.
#include <winsock2.h>
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "helpers/AdminOnlyRights.h"

namespace {

#define WIDE2(text) L##text
#define WIDE(text) WIDE2(text)
#define TI L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
#define A_USER_NARROW "S-1-5-21-1004336348-1177238915-682003330-1001"
#define A_USER WIDE(A_USER_NARROW)

struct Judged {
  bool converted;
  bool adminOnly;
  std::string why;
};

// A null sddl: owner Administrators and a NULL DACL, made by hand (Wine reads SDDL's
// "D:NO_ACCESS_CONTROL" as an empty DACL, which is the opposite).
Judged Judge(const wchar_t* sddl, ChainRole role) {
  Judged j = {false, false, ""};
  if (!sddl) {
    SECURITY_DESCRIPTOR absolute;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    if (!InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION) ||
        !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) ||
        !SetSecurityDescriptorOwner(&absolute, administrators, FALSE) ||
        !SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE))
      return j;
    j.converted = true;
    j.adminOnly = OnlyAdministratorsCanChange(&absolute, role, &j.why);
    return j;
  }
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return j;
  j.converted = true;
  j.adminOnly = OnlyAdministratorsCanChange(descriptor, role, &j.why);
  LocalFree(descriptor);
  return j;
}

TEST(AdminOnlyRights, JudgesEachDescriptorAsAnUpperLevelAndAsTheProgramsOwnLevel) {
  const struct Row {
    const char* what;
    const wchar_t* sddl;  // null: a NULL DACL
    bool upper;  // only administrators can change it as a level above the program's folder
    bool own;    // ... as the program's folder or the program
    const char* why;  // a part of the first failure's reason ("" when both pass)
  } rows[] = {
      // A folder made inside Program Files: its entries inherited; Users and app packages read.
      {"Program Files-like",
       L"O:BAD:AI(A;ID;FA;;;" TI L")(A;CIIOID;GA;;;" TI L")(A;ID;0x1301bf;;;SY)(A;OICIIOID;GA;;;SY)"
       L"(A;ID;0x1301bf;;;BA)(A;OICIIOID;GA;;;BA)(A;ID;0x1200a9;;;BU)(A;OICIIOID;GXGR;;;BU)"
       L"(A;OICIIOID;GA;;;CO)(A;ID;0x1200a9;;;S-1-15-2-1)(A;OICIIOID;GXGR;;;S-1-15-2-1)",
       true, true, ""},
      {"TrustedInstaller-owned",
       L"O:" TI L"G:" TI L"D:PAI(A;;FA;;;" TI L")(A;CIIO;GA;;;" TI L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)"
       L"(A;;0x1301bf;;;BA)(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
       true, true, ""},
      // The system drive's root: Authenticated Users may add folders there (0x4) and get Modify
      // on what they make (inherit-only).
      {"a drive's root where users may add folders",
       L"O:SYG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;OICIIO;SDGXGWGR;;;AU)(A;;0x4;;;AU)",
       true, false, "S-1-5-11 may 0x00000004"},
      {"a folder a user owns", L"O:" A_USER L"D:(A;OICI;FA;;;" A_USER L")(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)",
       false, false, "owner " A_USER_NARROW},
      // What a folder made under a second drive's root gets.
      {"Administrators-owned, Authenticated Users' Modify inherited",
       L"O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)"
       L"(A;OICIIOID;SDGXGWGR;;;AU)",
       false, false, "S-1-5-11 may 0x00010000"},
      {"Users may delete what it holds", L"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1200e9;;;BU)", false, false,
       "S-1-5-32-545 may 0x00000040"},
      {"a NULL DACL", nullptr, false, false, "a NULL DACL"},
      {"no DACL at all", L"O:BA", false, false, "a NULL DACL"},
      {"an empty DACL: the owner alone", L"O:BAD:P", true, true, ""},
      // Generic rights count as what they map to for files.
      {"Users' generic write: no deletion, but writes", L"O:BAD:(A;;FA;;;BA)(A;;GW;;;BU)", true, false,
       "S-1-5-32-545 may 0x00000116"},
      {"Users' generic all", L"O:BAD:(A;;FA;;;BA)(A;;GA;;;BU)", false, false, "S-1-5-32-545 may 0x000d0040"},
      // Deny entries before an allow take from it what they deny to the same SID or to Everyone.
      {"a deny of all before the same SID's allow", L"O:BAD:(D;;FA;;;AU)(A;;FA;;;AU)(A;;FA;;;BA)", true, true, ""},
      {"a generic deny of all before the same SID's allow", L"O:BAD:(D;;GA;;;AU)(A;;FA;;;AU)", true, true, ""},
      {"Everyone denied the changes before Authenticated Users' full control",
       L"O:BAD:(D;;0xd0040;;;WD)(A;;FA;;;AU)", true, false, "S-1-5-11 may 0x00000116"},
      {"a deny of only some before the allow", L"O:BAD:(D;;WDWO;;;AU)(A;;FA;;;AU)", false, false,
       "S-1-5-11 may 0x00010040"},
      {"another group's deny before the allow", L"O:BAD:(D;;FA;;;BU)(A;;FA;;;AU)", false, false,
       "S-1-5-11 may"},
      {"the deny after the allow", L"O:BAD:(A;;FA;;;AU)(D;;FA;;;AU)", false, false, "S-1-5-11 may"},
      {"an inherit-only deny before the allow", L"O:BAD:(D;OICIIO;FA;;;AU)(A;;FA;;;AU)", false, false,
       "S-1-5-11 may"},
      {"an inherit-only allow", L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FA;;;AU)", true, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Judged upper = Judge(row.sddl, ChainRole::kUpperLevel), own = Judge(row.sddl, ChainRole::kOwnLevel);
    ASSERT_TRUE(upper.converted && own.converted) << "the SDDL did not convert";
    EXPECT_EQ(row.upper, upper.adminOnly) << upper.why;
    EXPECT_EQ(row.own, own.adminOnly) << own.why;
    const std::string& why = !row.upper ? upper.why : own.why;
    if (!row.own) {
      EXPECT_NE(std::string::npos, why.find(row.why)) << why;
    } else {
      EXPECT_EQ("", own.why);
    }
  }
}

}  // namespace
