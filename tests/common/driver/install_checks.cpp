// The checks of what an installation leaves (see install_checks.h).
#include "install_checks.h"

#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "driver_text.h"
#include "package_manifest.h"
#include "test_paths.h"

namespace rvdrive {

namespace {

// The uninstall entry's key below HKEY_LOCAL_MACHINE: ClearSharedState deletes it, and
// ExpectRegistry requires it to hold four string values.
const wchar_t* kUninstallKey = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Lumora";
// The parent key of the install-path marker value. ClearSharedState keeps this key, creating it if
// absent, and removes only the value.
const wchar_t* kMakerKey = L"SOFTWARE\\Rororurov";
// The configured shortcuts (res/test/config-test.ini, section lnks).
const wchar_t* kPlayLink = L"Lumora-Emberfall.lnk";
const wchar_t* kUpdateLink = L"Lumora登录平台.lnk";
// The .url shortcuts are plain INI files, so ExpectShortcuts reads their keys with IniValue; only
// the .lnk files go through the shell link object.
const wchar_t* kXUrl = L"Lumora-官网入口.url";
const wchar_t* kSUrl = L"Lumora-互通版.url";

// Every file below a folder, as paths relative to it.
void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::set<std::wstring>* out) {
  // Recurses depth first and records each file as prefix plus name, so folder\a\b.txt becomes
  // "a\b.txt", the same backslash form as PackageFile::rel. Empty folders add nothing.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  // A missing or unreadable folder adds nothing, so every manifest file then reports as missing.
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    // The self and parent entries must be skipped, or the recursion would never end.
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ListFiles(folder + L"\\" + name, prefix + name + L"\\", out);
    else
      out->insert(prefix + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

std::wstring RegText(HKEY key, const wchar_t* name) {
  // Anything absent, of another type, or too long for the buffer comes back as "<missing>", which
  // no expected value equals.
  wchar_t value[1024] = L"";
  // One wchar_t is held back from the size so that the buffer's final zero survives a stored
  // string that lacks its terminator.
  DWORD size = sizeof value - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return L"<missing>";
  return value;
}

std::wstring DesktopFolder() {
  wchar_t path[MAX_PATH] = L"";
  // On failure the path stays empty, which ExpectShortcuts asserts against.
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
  return path;
}

// Resolves a .lnk by loading it through the link object's IPersistFile and then calling GetPath.
// Any failure gives "<unreadable>", which never equals an expected path. COM must be initialised
// on the calling thread.
std::wstring LinkTarget(const std::wstring& link) {
  std::wstring target = L"<unreadable>";
  IShellLinkW* shell = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&shell))))
    return target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t path[MAX_PATH] = L"";
    if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
        SUCCEEDED(shell->GetPath(path, MAX_PATH, nullptr, 0)))
      target = path;
    // Interfaces are released in the reverse order of acquisition, on every path where they were
    // obtained.
    file->Release();
  }
  shell->Release();
  return target;
}

}  // namespace

void ClearSharedState() {
  // Deleting a file, key or value that does not exist fails quietly, so this works the same on a
  // clean prefix.
  std::wstring desktop = DesktopFolder();
  for (const wchar_t* name : {kPlayLink, kUpdateLink, kXUrl, kSUrl}) DeleteFileW(Join(desktop, name).c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
  HKEY maker = nullptr;
  // RegCreateKeyExW opens the key or makes it, so the parent exists for the product to write into
  // while the old marker value is gone.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &maker, nullptr) ==
      ERROR_SUCCESS) {
    RegDeleteValueW(maker, L"Lumora");
    RegCloseKey(maker);
  }
}

void ExpectInstalledTree(const std::wstring& folder) {
  const Manifest& m = Package();
  // ASSERT leaves only this function; the caller's test goes on.
  ASSERT_FALSE(m.installed.empty()) << "no package manifest";
  std::set<std::wstring> present;
  ListFiles(folder, L"", &present);
  int differ = 0;
  for (const PackageFile& f : m.installed) {
    std::wstring path = Join(folder, f.rel);
    // Each manifest file found is erased from the set, so whatever remains after the loop was not
    // part of the package.
    if (!present.count(f.rel)) {
      ADD_FAILURE() << "missing: " << testing::PrintToString(f.rel);
      continue;
    }
    present.erase(f.rel);
    // Short-circuiting means differ only grows when the bytes differ. Every difference is counted
    // but only the first five are reported; eight differing files give five failures plus
    // EXPECT_EQ(0, 8).
    if (rvtest::ReadFileBytes(path) != rvtest::ReadFileBytes(f.source) && ++differ <= 5)
      ADD_FAILURE() << "differs from the package: " << testing::PrintToString(f.rel);
  }
  EXPECT_EQ(0, differ);
  // The uninstall list is the one file expected beside the package's files; erasing it is a no-op
  // when it is absent, and ExpectUninstallList covers its presence.
  present.erase(L"uins0000.dat");
  for (const auto& extra : present) ADD_FAILURE() << "left beside the game: " << testing::PrintToString(extra);
  // Files inside tmp_download were already reported as extras by the walk above.
  EXPECT_FALSE(Exists(Join(folder, L"tmp_download"))) << "the temporary folder stays";
}

void ExpectUninstallList(const std::wstring& folder) {
  // The list is ANSI text. Each line loses a trailing CR and any leading backslashes, so
  // "\data\a.pak\r" matches rel "data\a.pak".
  std::wstring text = FromAnsi(rvtest::ReadFileBytes(Join(folder, L"uins0000.dat")));
  ASSERT_FALSE(text.empty()) << "no uninstall list";
  std::set<std::wstring> lines;
  std::wistringstream in(text);
  std::wstring line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    while (!line.empty() && line.front() == L'\\') line.erase(0, 1);
    lines.insert(line);
  }
  int missing = 0;
  for (const PackageFile& f : Package().installed)
    if (!lines.count(f.rel) && ++missing <= 5) ADD_FAILURE() << "not in the uninstall list: " << testing::PrintToString(f.rel);
  EXPECT_EQ(0, missing);
}

void ExpectShortcuts(const std::wstring& folder) {
  std::wstring desktop = DesktopFolder();
  ASSERT_FALSE(desktop.empty());
  // LinkTarget needs COM on this thread. The .url checks below read INI text, so COM is released
  // before them.
  CoInitialize(nullptr);
  EXPECT_EQ(Join(folder, L"play.exe"), LinkTarget(Join(desktop, kPlayLink)));
  EXPECT_EQ(Join(folder, L"autoUpdate.exe"), LinkTarget(Join(desktop, kUpdateLink)));
  CoUninitialize();
  // Compared as exact strings, so a trailing slash matters: the two .url files expect different
  // forms.
  EXPECT_EQ(L"http://127.0.0.1:1", IniValue(Join(desktop, kXUrl), L"InternetShortcut", L"URL"));
  EXPECT_EQ(Join(folder, L"x.ico"), IniValue(Join(desktop, kXUrl), L"InternetShortcut", L"IconFile"));
  EXPECT_EQ(L"http://127.0.0.1:1/", IniValue(Join(desktop, kSUrl), L"InternetShortcut", L"URL"));
  EXPECT_EQ(Join(folder, L"s.ico"), IniValue(Join(desktop, kSUrl), L"InternetShortcut", L"IconFile"));
}

void ExpectRegistry(const std::wstring& folder) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key)) << "no uninstall entry";
  std::wstring command = Join(folder, L"RavelinUninstall.exe");
  // NewInstallFolder's folders always contain a blank, so in those scenarios the expected command
  // is always quoted.
  if (command.find(L' ') != std::wstring::npos) command = L"\"" + command + L"\"";
  EXPECT_EQ(command, RegText(key, L"UnInstallString"));
  EXPECT_EQ(command, RegText(key, L"DisplayIcon"));
  EXPECT_EQ(L"Lumora-Emberfall", RegText(key, L"DisplayName"));
  EXPECT_EQ(L"Rororurov", RegText(key, L"Publisher"));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMakerKey, 0, KEY_READ, &key));
  // The marker carries a trailing backslash that folder lacks.
  EXPECT_EQ(folder + L"\\", RegText(key, L"Lumora")) << "the install-path marker";
  RegCloseKey(key);
}

}  // namespace rvdrive
