// Creating folder paths level by level (narrow and wide forms) with the protected rights and never
// through a link; the rights themselves; and taking the parent part of a path.
#include <winsock2.h>
#include <windows.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "folder_creations.h"
#include "helpers/FileHelpers.h"
#include "helpers/ProtectedFolder.h"
#include "scratch_files.h"
#include "test_paths.h"

using helperstest::Narrow;

namespace {

bool IsFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The rights as a reader of the descriptor writes them: owner, protected and auto-inherited DACL,
// the three entries each inherited by files (OI) and folders (CI) made inside.
const wchar_t kProtectedRights[] = L"O:BAD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) sid.clear();
  return sid;
}

bool IsSid(PSID sid, WELL_KNOWN_SID_TYPE type) {
  std::vector<BYTE> want = WellKnownSid(type);
  return sid && !want.empty() && EqualSid(sid, want.data());
}

std::set<std::wstring> Names(const std::wstring& dir) {
  std::vector<std::wstring> names = helperstest::ListNames(dir);
  return std::set<std::wstring>(names.begin(), names.end());
}

}  // namespace

// The descriptor every folder of the install is made with, read entry by entry and as the
// system writes it out. (Wine keeps no descriptor on a folder, so the folders cannot show it.)
TEST(ProtectedFolder, RightsAreThoseOfTheSystemsProgramFolder) {
  SECURITY_ATTRIBUTES* attributes = ProtectedFolderAttributes();
  ASSERT_NE(nullptr, attributes);
  EXPECT_EQ(sizeof(SECURITY_ATTRIBUTES), attributes->nLength);
  EXPECT_FALSE(attributes->bInheritHandle);
  PSECURITY_DESCRIPTOR sd = attributes->lpSecurityDescriptor;
  ASSERT_TRUE(sd && IsValidSecurityDescriptor(sd));

  PSID owner = nullptr;
  BOOL defaulted = TRUE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(sd, &owner, &defaulted));
  EXPECT_TRUE(IsSid(owner, WinBuiltinAdministratorsSid)) << "owner Administrators";
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(sd, &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED) << "the parent's rights are not inherited";
  BOOL present = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  ASSERT_TRUE(present && dacl) << "a DACL of its own (none would let everyone in)";

  const struct {
    const char* who;
    WELL_KNOWN_SID_TYPE sid;
    ACCESS_MASK rights;
  } entries[] = {
      {"Administrators", WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
      {"SYSTEM", WinLocalSystemSid, FILE_ALL_ACCESS},
      {"Users", WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
  };
  ASSERT_EQ(3u, dacl->AceCount) << "no entry for anyone else";
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    SCOPED_TRACE(entries[i].who);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
    EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, allowed->Header.AceFlags)
        << "inherited by files and folders inside, and applying to the folder itself";
    EXPECT_EQ(entries[i].rights, allowed->Mask);
    EXPECT_TRUE(IsSid(&allowed->SidStart, entries[i].sid));
  }
  const ACCESS_MASK userWrites = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                 FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
  EXPECT_EQ(0u, entries[2].rights & userWrites) << "Users can neither change nor replace anything";

  LPWSTR text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      sd, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr));
  EXPECT_EQ(std::wstring(kProtectedRights), text);
  LocalFree(text);
}

// A table of install folders, through both forms: the levels that are missing are made, each with
// the protected rights; the folders already there are left alone; a link as a level, or as the
// folder itself, is refused before anything is made below it, and its target stays as it was.
TEST(CreateDirectoryPath, MakesMissingLevelsProtectedAndRefusesLinks) {
  const struct {
    const char* name;
    std::wstring path;  // below the scratch folder
    bool made;
    std::vector<std::wstring> created;
  } rows[] = {
      {"a fresh install folder", L"\\fresh\\game\\tmp_download", true,
       {L"\\fresh", L"\\fresh\\game", L"\\fresh\\game\\tmp_download"}},
      {"an existing install folder", L"\\existing\\tmp_download", true, {L"\\existing\\tmp_download"}},
      {"everything there", L"\\existing", true, {}},
      {"a link as a level of the path", L"\\link\\game\\tmp_download", false, {}},
      {"the folder itself a link", L"\\link", false, {}},
      {"a link inside the existing folder", L"\\existing\\inner\\tmp_download", false, {}},
  };
  for (bool wide : {false, true}) {
    std::wstring base = rvtest::FreshDir(wide ? "protected_wide" : "protected_narrow");
    std::wstring outside = base + L"\\outside";
    ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
    ASSERT_TRUE(rvtest::WriteFileBytes(outside + L"\\keep.txt", "keep"));
    ASSERT_TRUE(CreateDirectoryW((base + L"\\existing").c_str(), nullptr));
    helperstest::ScopedFolderLink link(base + L"\\link", outside);
    helperstest::ScopedFolderLink inner(base + L"\\existing\\inner", outside);
    ASSERT_TRUE(link.made() && inner.made());
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (wide ? ", wide" : ", narrow"));
      std::wstring path = base + row.path;
      rvtest::FolderCreations record;
      ASSERT_TRUE(record.Hooked());
      SetLastError(0);
      bool made = wide ? CreateDirectoryPath(path) : CreateDirectoryPath(Narrow(path));
      DWORD error = GetLastError();
      EXPECT_EQ(row.made, made);
      if (!row.made) {
        EXPECT_EQ(kErrorLinkOnPath, error);
      }
      std::vector<std::wstring> created;
      for (const rvtest::FolderCreation& c : record.Calls()) {
        EXPECT_TRUE(c.made) << Narrow(c.path);
        EXPECT_TRUE(c.wide) << "made through the one helper: " << Narrow(c.path);
        EXPECT_EQ(std::wstring(kProtectedRights), c.rights) << Narrow(c.path);
        created.push_back(c.path.substr(base.size()));
      }
      EXPECT_EQ(row.created, created);
      EXPECT_EQ((std::set<std::wstring>{L"keep.txt"}), Names(outside)) << "the link's target changed";
      EXPECT_EQ("keep", rvtest::ReadFileBytes(outside + L"\\keep.txt"));
    }
  }
}

// Both forms walk the same way; each case runs through each, in a folder of its own.
TEST(CreateDirectoryPath, CreatesEveryLevelWhateverTheSeparators) {
  struct Case {
    const char* name;
    std::wstring path;
    std::wstring deepest;
  } cases[] = {
      {"backslashes", L"\\a\\b\\c", L"\\a\\b\\c"},
      {"slashes, trailing", L"/d/e/", L"\\d\\e"},
      {"mixed", L"\\f/g\\h", L"\\f\\g\\h"},
      {"doubled separator", L"\\i\\\\j", L"\\i\\j"},
  };
  for (bool wide : {false, true}) {
    std::wstring base = rvtest::FreshDir(wide ? "create_path_wide" : "create_path");
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (wide ? ", wide" : ", narrow"));
      std::wstring path = base + c.path;
      auto create = [&] { return wide ? CreateDirectoryPath(path) : CreateDirectoryPath(Narrow(path)); };
      EXPECT_TRUE(create());
      EXPECT_TRUE(IsFolder(base + c.deepest));
      EXPECT_TRUE(create()) << "a second call finds every level there";
    }
  }
}

// Names the ANSI code page cannot hold (Korean and Thai letters, an emoji under the tests' code
// page 936) reach the system whole through the wide form.
TEST(CreateDirectoryPath, WideFormKeepsNamesOutsideTheCodePage) {
  std::wstring base = rvtest::FreshDir("create_path_unicode");
  std::wstring path = base + L"\\\uAC8C\uC784\\\u0E01\\\U0001F3AE";
  EXPECT_TRUE(CreateDirectoryPath(path));
  EXPECT_TRUE(IsFolder(base + L"\\\uAC8C\uC784"));
  EXPECT_TRUE(IsFolder(path));
}

TEST(CreateDirectoryPath, FailsWhereALevelCannotBeMade) {
  std::wstring base = rvtest::FreshDir("create_path_fail");
  ASSERT_TRUE(rvtest::WriteFileBytes(base + L"\\file", "x"));
  EXPECT_FALSE(CreateDirectoryPath(Narrow(base) + "\\file\\sub"));
  EXPECT_FALSE(CreateDirectoryPath(base + L"\\file\\sub"));
  EXPECT_FALSE(CreateDirectoryPath(std::string()));
  EXPECT_FALSE(CreateDirectoryPath(std::wstring()));
}

TEST(GetParentDirectory, CutsAtLastBackslashElseLastSlash) {
  struct Case {
    std::string path, parent;
  } cases[] = {
      {"a/b\\c", "a/b"},          {"a\\b/c", "a"},  {"a/b/c", "a/b"}, {"abc", ""},
      {"C:\\g\\data\\x.pak", "C:\\g\\data"}, {"C:\\g\\", "C:\\g"},   {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.parent, GetParentDirectory(c.path));
  }
}
