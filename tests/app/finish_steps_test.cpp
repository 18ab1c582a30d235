// The finish steps that stand alone: the once-only entry, desktop shortcuts read back through
// the shell, the uninstall entry read back from the registry, and the updater's launch.
#include <winsock2.h>
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/FinishOnce.h"
#include "app/LaunchUpdater.h"
#include "app/PathText.h"
#include "app/Shortcuts.h"
#include "app/UninstallEntry.h"
#include "helpers/StringConv.h"
#include "planted_links.h"
#include "test_paths.h"

namespace {

// The process id is appended so that names on the shared desktop differ between runs, for example
// "stem1234".
std::wstring Unique(const wchar_t* stem) { return stem + std::to_wstring(GetCurrentProcessId()); }

// Fifty rounds give the race many chances to show. In each round a spin barrier releases both
// threads so that they call Claim at nearly the same moment.
TEST(FinishOnce, TwoWorkersFinishingTogetherRunTheStepsOnce) {
  for (int round = 0; round < 50; ++round) {
    FinishOnce once;
    std::atomic<int> steps{0};
    std::atomic<int> ready{0};
    auto worker = [&] {
      // ready counts the threads that have arrived. Each thread spins until both are there.
      ++ready;
      while (ready < 2) {
      }
      if (once.Claim()) ++steps;
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    // Exactly one Claim wins. After that, Claimed reports true and any further Claim returns
    // false.
    EXPECT_EQ(1, steps.load());
    EXPECT_TRUE(once.Claimed());
    EXPECT_FALSE(once.Claim());
  }
}

TEST(PathText, CollapseAndQuote) {
  EXPECT_EQ(L"C:\\Games\\Lumora\\uninst.exe", CollapseBackslashes(L"C:\\Games\\Lumora\\\\uninst.exe"));
  // Doubled backslashes collapse in pairs: four in a row become two, not one.
  EXPECT_EQ(L"C:\\a\\\\b", CollapseBackslashes(L"C:\\a\\\\\\\\b"));
  EXPECT_EQ(L"C:\\x\\u.exe", QuoteIfBlank(L"C:\\x\\u.exe"));
  // Quotes are added only when the path contains a blank.
  EXPECT_EQ(L"\"C:\\Program Files (x86)\\u.exe\"", QuoteIfBlank(L"C:\\Program Files (x86)\\u.exe"));
}

struct LinkRead {
  std::wstring target, description;
  int showCmd = 0;
};

// Opens a .lnk file through the shell's ShellLink object and its IPersistFile interface, then
// reads the target, description and show command. COM must already be initialized, which the
// fixture's SetUp does. It returns false if the object cannot be created or the file cannot be
// loaded, and both interfaces are released in every case.
bool ReadLink(const std::wstring& path, LinkRead* out) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))))
    return false;
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(path.c_str(), STGM_READ));
  if (ok) {
    wchar_t text[MAX_PATH] = L"";
    // One MAX_PATH buffer is reused for the target and then the description.
    link->GetPath(text, MAX_PATH, nullptr, 0);
    out->target = text;
    link->GetDescription(text, MAX_PATH);
    out->description = text;
    link->GetShowCmd(&out->showCmd);
  }
  if (file) file->Release();
  link->Release();
  return ok;
}

std::wstring IniValue(const std::wstring& file, const wchar_t* key) {
  wchar_t text[512] = L"";
  GetPrivateProfileStringW(L"InternetShortcut", key, L"<none>", text, 512, file.c_str());
  return text;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    desktop = GetDesktopFolder();
    ASSERT_FALSE(desktop.empty());
    install = rvtest::FreshDir("shortcuts_install");
    rvtest::WriteFileBytes(install + L"\\play.exe", "MZ");
    rvtest::WriteFileBytes(install + L"\\autoUpdate.exe", "MZ");
    settings.installDir = install + L"\\";  // as while an attempt runs
    settings.playLnkName = Unique(L"Lumora 游戏 ");
    settings.autoUpdateLnkName = Unique(L"Lumora update ");
    settings.xLnkName = Unique(L"Lumora site ");
    settings.xLnkUrl = L"https://www.example.com/x";
    settings.sLnkName = Unique(L"Lumora forum ");
    settings.sLnkUrl = L"https://bbs.example.com/s";
  }
  // Deletes all four desktop files by name whether or not they were made, and balances the
  // CoInitialize in SetUp.
  void TearDown() override {
    for (const std::wstring& name : {settings.playLnkName + L".lnk", settings.autoUpdateLnkName + L".lnk",
                                     settings.xLnkName + L".url", settings.sLnkName + L".url"})
      DeleteFileW((desktop + L"\\" + name).c_str());
    CoUninitialize();
  }
  std::wstring desktop, install;
  ShortcutSettings settings;
};

TEST_F(Shortcuts, AllFourOnTheDesktop) {
  settings.isNormal = true;
  ShortcutsMade made;
  EXPECT_TRUE(CreateShortcuts(settings, &made));
  EXPECT_TRUE(made.play && made.autoUpdate && made.x && made.s);
  struct {
    std::wstring name;
    const wchar_t* program;
  } links[] = {{settings.playLnkName, L"play.exe"}, {settings.autoUpdateLnkName, L"autoUpdate.exe"}};
  for (const auto& l : links) {
    LinkRead read;
    ASSERT_TRUE(ReadLink(desktop + L"\\" + l.name + L".lnk", &read)) << WStringToUtf8(l.name);
    // The target is compared without regard to case. Even though installDir ended in a backslash,
    // the resolved target must have a single one before the program name.
    EXPECT_EQ(_wcsicmp((install + L"\\" + l.program).c_str(), read.target.c_str()), 0)
        << WStringToUtf8(read.target);
    EXPECT_EQ(l.name, read.description);
    EXPECT_EQ(SW_SHOWNORMAL, read.showCmd);
  }
  struct {
    std::wstring name, url;
    const wchar_t* icon;
  } urls[] = {{settings.xLnkName, settings.xLnkUrl, L"x.ico"}, {settings.sLnkName, settings.sLnkUrl, L"s.ico"}};
  for (const auto& u : urls) {
    std::wstring file = desktop + L"\\" + u.name + L".url";
    EXPECT_EQ(u.url, IniValue(file, L"URL"));
    EXPECT_EQ(install + L"\\" + u.icon, IniValue(file, L"IconFile"));  // single backslashes
    EXPECT_EQ(L"0", IniValue(file, L"IconIndex"));
  }
}

TEST_F(Shortcuts, OnlyWhatIsConfigured) {
  // Cases: with isNormal off only the play link is made; with no play name as well, nothing is
  // made; an x link without its URL is skipped while the other three are made. CreateShortcuts
  // returns TRUE in every case.
  struct {
    const char* what;
    bool isNormal;
    bool playName, xUrl;
    bool play, autoUpdate, x, s;
  } cases[] = {{"not normal", false, true, true, true, false, false, false},
               {"no play name, not normal", false, false, true, false, false, false, false},
               {"x without its URL", true, true, false, true, true, false, true}};
  for (const auto& c : cases) {
    // Each case starts from fresh settings and an empty set of desktop files. SetUp and TearDown
    // are called in pairs, so COM stays balanced.
    TearDown();
    SetUp();
    settings.isNormal = c.isNormal;
    if (!c.playName) settings.playLnkName.clear();
    if (!c.xUrl) settings.xLnkUrl.clear();
    ShortcutsMade made;
    EXPECT_TRUE(CreateShortcuts(settings, &made));
    EXPECT_EQ(c.play, made.play) << c.what;
    EXPECT_EQ(c.autoUpdate, made.autoUpdate) << c.what;
    EXPECT_EQ(c.x, made.x) << c.what;
    EXPECT_EQ(c.s, made.s) << c.what;
    EXPECT_EQ(c.play, Exists(desktop + L"\\" + settings.playLnkName + L".lnk")) << c.what;
    EXPECT_EQ(c.x, Exists(desktop + L"\\" + settings.xLnkName + L".url")) << c.what;
  }
}

TEST_F(Shortcuts, LinkPathOf260CharactersOrMoreIsRefused) {
  std::wstring folder = rvtest::FreshDir("long_links");
  std::wstring target = install + L"\\play.exe";
  for (size_t length : {258u, 259u, 260u, 300u}) {
    // folder + '\' + name + ".lnk" of exactly the given length.
    std::wstring name = std::wstring(length - folder.size() - 1 - 4, L'n') + L".lnk";
    if (name.size() > 255) continue;  // longer than a file name may be: nothing to compare
    BOOL made = CreateLinkFile(target.c_str(), folder.c_str(), name.c_str(), 0, L"d", SW_SHOWNORMAL);
    EXPECT_EQ(length < 260, made != 0) << length;
    EXPECT_EQ(length < 260, Exists(folder + L"\\" + name)) << length;
  }
  // Nothing is saved under a shortened name either.
  WIN32_FIND_DATAW found;
  int files = 0;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // Only the 258- and 259-character links may exist.
  EXPECT_EQ(2, files);
  // A missing folder, whether empty or null, is refused.
  EXPECT_FALSE(CreateLinkFile(target.c_str(), L"", L"x.lnk", 0, L"d", SW_SHOWNORMAL));
  EXPECT_FALSE(CreateLinkFile(target.c_str(), nullptr, L"x.lnk", 0, L"d", SW_SHOWNORMAL));
}

// The shortcut files are written through confirmed handles: a link planted as the .lnk or the
// .url file, or as a level of the folder they go to, is refused and its target stays as it was.
TEST_F(Shortcuts, NeverWrittenThroughAPlantedLink) {
  helperstest::PlantedLinks planted("shortcut_links");
  ASSERT_TRUE(planted.made());
  std::wstring target = install + L"\\play.exe";
  const struct {
    const char* name;
    std::wstring folder, file;  // below inside
  } rows[] = {
      {"the file a link", L"", helperstest::PlantedLinks::kFile},
      {"the folder a link", helperstest::PlantedLinks::kUp, L"new"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // An empty folder in a row means the inside folder itself.
    std::wstring folder = row.folder.empty() ? planted.inside() : planted.At(row.folder);
    EXPECT_FALSE(CreateLinkFile(target.c_str(), folder.c_str(), row.file.c_str(), 0, L"d", SW_SHOWNORMAL));
    // Checked after each attempt, so a write through either link would be caught at once.
    EXPECT_TRUE(planted.OutsideUntouched());
    std::wstring url = folder + L"\\" + row.file;
    EXPECT_FALSE(WriteUrlShortcut(url.c_str(), L"https://www.example.com/x", L"C:\\x.ico", 0));
    EXPECT_TRUE(planted.OutsideUntouched());
  }
  // The plain case beside them: both are written where they were meant.
  EXPECT_TRUE(CreateLinkFile(target.c_str(), planted.inside().c_str(), L"plain.lnk", 0, L"d", SW_SHOWNORMAL));
  LinkRead read;
  ASSERT_TRUE(ReadLink(planted.At(L"plain.lnk"), &read));
  EXPECT_EQ(_wcsicmp(target.c_str(), read.target.c_str()), 0) << WStringToUtf8(read.target);
  std::wstring url = planted.At(L"plain.url");
  EXPECT_TRUE(WriteUrlShortcut(url.c_str(), L"https://www.example.com/x", L"C:\\x.ico", 3));
  // The exact bytes: four CRLF lines, with the icon index written as given.
  EXPECT_EQ("[InternetShortcut]\r\nURL=https://www.example.com/x\r\nIconFile=C:\\x.ico\r\nIconIndex=3\r\n",
            rvtest::ReadFileBytes(url));
}

struct RegText {
  DWORD type = 0;
  DWORD bytes = 0;
  std::wstring text;
};

// bytes goes in as the buffer's capacity and comes back as the stored size, including any NUL.
// text is set only on success, so a missing value reads as empty text with type 0.
RegText ReadValue(HKEY key, const wchar_t* name) {
  RegText out;
  wchar_t buffer[1024] = {};
  out.bytes = sizeof buffer;
  if (RegQueryValueExW(key, name, nullptr, &out.type, reinterpret_cast<BYTE*>(buffer), &out.bytes) == ERROR_SUCCESS)
    out.text = buffer;
  return out;
}

TEST(UninstallEntry, ReadBackFromTheRegistry) {
  struct {
    std::wstring installDir;
    std::wstring command;
  } cases[] = {{L"C:\\Games\\Lumora\\", L"C:\\Games\\Lumora\\uninst.exe"},
               {L"C:\\Program Files (x86)\\Lumora", L"\"C:\\Program Files (x86)\\Lumora\\uninst.exe\""}};
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteUninstallEntry(c.installDir, L"uninst.exe", L"Lumora在线"));  // also over an existing key
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key));
    struct {
      const wchar_t* name;
      std::wstring value;
    } values[] = {{L"UnInstallString", c.command}, {L"DisplayName", L"Lumora在线"},
                  {L"DisplayIcon", c.command}, {L"Publisher", kPublisherName}};
    for (const auto& v : values) {
      RegText read = ReadValue(key, v.name);
      EXPECT_EQ(static_cast<DWORD>(REG_SZ), read.type);
      EXPECT_EQ(v.value, read.text);
      // For example, the 26-character command of the first case must take (26+1)*2 = 54 bytes.
      EXPECT_EQ((v.value.size() + 1) * 2, read.bytes) << "the terminating NUL is stored";
    }
    RegCloseKey(key);
  }
  // The key is removed afterwards so later runs start without it.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
}

// The record is read from the given folder. The decoy check relies on a folder with no record
// reading as empty.
std::string ReadRecord(const std::wstring& folder) { return rvtest::ReadFileBytes(folder + L"\\launch_record.txt"); }

TEST(LaunchUpdater, StartsTheProgramFromTheInstallFolderWithoutPathSearch) {
  // An install folder with blanks, given with its trailing backslash, and a decoy where the
  // unquoted command line would first be tried ("...\Program.exe").
  std::wstring root = rvtest::FreshDir("launch");
  std::wstring install = root + L"\\Program Files (x86)\\Lumora Game";
  ASSERT_EQ(0, SHCreateDirectoryExW(nullptr, install.c_str(), nullptr));
  std::wstring stub = rvtest::WinPath(RV_UPDATER_STUB);
  ASSERT_TRUE(CopyFileW(stub.c_str(), (install + L"\\autoUpdate.exe").c_str(), FALSE));
  // The decoy sits where an unquoted command line would first be tried: root\Program.exe, the part
  // before the first blank.
  ASSERT_TRUE(CopyFileW(stub.c_str(), (root + L"\\Program.exe").c_str(), FALSE));

  HANDLE process = nullptr;
  ASSERT_TRUE(LaunchUpdater(install + L"\\", &process));
  ASSERT_NE(nullptr, process);
  // code starts at 1, so the exit check fails unless GetExitCodeProcess reports 0.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 60000));
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  EXPECT_EQ(0u, code);

  std::string record = ReadRecord(install);
  // The expected record has two lines: the install folder with no trailing backslash, then the
  // updater's quoted full path. Together they show where and how the updater was started.
  std::string expected = WStringToUtf8(install) + "\n\"" + WStringToUtf8(install + L"\\autoUpdate.exe") + "\"\n";
  EXPECT_EQ(expected, record);
  EXPECT_EQ("", ReadRecord(root)) << "the decoy ran";
}

TEST(LaunchUpdater, NoUpdaterFileStartsNothing) {
  std::wstring install = rvtest::FreshDir("launch_missing");
  // process starts out non-null, so the test proves that LaunchUpdater clears it when there is no
  // updater file.
  HANDLE process = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(LaunchUpdater(install, &process));
  EXPECT_EQ(nullptr, process);
}

}  // namespace
