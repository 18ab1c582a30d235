// The installation scenarios' support (see install_driver.h).
#include "install_driver.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "gui_driver.h"
#include "resource.h"
#include "test_paths.h"

namespace e2e {

namespace {

// Converts UTF-8 to UTF-16 in two calls: the first only measures the length, the second fills a
// string of exactly that length. An empty input gives a length of 0 and an empty result.
std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

// Same two-call conversion from the ANSI code page. The uninstall list is written in that code
// page, so ExpectUninstallList reads it through here.
std::wstring FromAnsi(const std::string& text) {
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

// Manifest paths use '/'. Turning them into '\\' makes them compare equal to the relative paths
// that ListFiles produces.
std::wstring Backslashes(std::wstring path) {
  for (auto& c : path) if (c == L'/') c = L'\\';
  return path;
}

// Adds a separator only when the folder lacks one, so "C:\\" and "a" give "C:\\a". The folder must
// not be empty, because back() is read.
std::wstring Join(const std::wstring& folder, const std::wstring& rel) {
  return folder.back() == L'\\' ? folder + rel : folder + L"\\" + rel;
}

// True for files and folders alike, since only the attributes are asked for.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Every file below a folder, as paths relative to it.
void ListFiles(const std::wstring& folder, const std::wstring& prefix, std::set<std::wstring>* out) {
  // Recurses with a growing prefix. A file "a.dll" in subfolder "bin" is stored as "bin\\a.dll".
  // Empty folders add nothing, and a folder that cannot be opened is silently skipped.
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    // Skipping "." and ".." keeps the recursion from revisiting the same folder endlessly.
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      ListFiles(folder + L"\\" + name, prefix + name + L"\\", out);
    else
      out->insert(prefix + name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// Reads a REG_SZ value of an open key. Passing a size one character short of the buffer keeps the
// last wchar_t a terminator even when the value fills the buffer.
std::wstring RegText(HKEY key, const wchar_t* name) {
  wchar_t value[1024] = L"";
  // A missing value, or one of another type, returns "<missing>". That text never equals an
  // expected path, so the EXPECT shows what was found.
  DWORD size = sizeof value - sizeof(wchar_t), type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return L"<missing>";
  return value;
}

// Stays empty when the shell call fails, because the buffer starts as "". ExpectShortcuts asserts
// against that.
std::wstring DesktopFolder() {
  wchar_t path[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
  return path;
}

// Loads a .lnk through IShellLinkW and its IPersistFile. COM must already be initialized on the
// calling thread. Any failed step leaves "<unreadable>".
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
    // Each interface obtained is released exactly once, the file interface before the link.
    file->Release();
  }
  shell->Release();
  return target;
}

std::wstring IniValue(const std::wstring& file, const wchar_t* section, const wchar_t* key) {
  wchar_t value[1024] = L"";
  // An absent section or key yields the "" default. Values longer than 1023 characters are cut.
  GetPrivateProfileStringW(section, key, L"", value, 1024, file.c_str());
  return value;
}

// A Z: path of the test's own (ASCII) folders as the host sees it.
std::string HostPath(const std::wstring& path) {
  std::string out;
  // Drops the drive letter and colon, turns backslashes into slashes and narrows each character by
  // a cast. For example "Z:\\tmp\\run" becomes "/tmp/run". Only ASCII paths survive the cast.
  for (wchar_t c : path.substr(2)) out += c == L'\\' ? '/' : static_cast<char>(c);
  return out;
}

// The last count lines of a text.
std::string LastLines(const std::string& text, size_t count) {
  // Walks back over count newlines from the end. For "a\nb\nc" with count 2, at goes 5, then 3,
  // then 1, and the result is "b\nc". With fewer lines than count, at reaches 0 and the whole text
  // is returned.
  size_t at = text.size();
  while (count-- > 0 && at > 0) {
    size_t end = text.rfind('\n', at - 1);
    at = end == std::string::npos ? 0 : end;
  }
  return text.substr(at == 0 ? 0 : at + 1);
}

// The backtraces of one process's threads, by the debugger of the prefix (which attaches for the
// moment it takes and detaches again); its output for the other processes is left out.
std::string ThreadStacks(DWORD pid, const std::wstring& folder) {
  // Winedbg writes to stacks.txt through the host path, and the file is read back through its
  // Windows path.
  std::string out = HostPath(folder) + "/stacks.txt";
  char commands[96];
  // The "\\n" sequences reach the shell's printf as backslash-n, which turns them into newlines.
  // The pid is given in hex for winedbg's attach.
  snprintf(commands, sizeof commands, "attach 0x%lx\\nbt all\\ndetach\\nquit\\n", static_cast<unsigned long>(pid));
  // A program started from Wine does not get the loader's variables: they are named here.
  uitest::RunNative("printf '" + std::string(commands) + "' | DISPLAY='" + Env("DISPLAY") + "' WINEPREFIX='" +
                        Env("WINEPREFIX") + "' '" + Env("WINELOADER") + "' winedbg > '" + out + "' 2>&1",
                    120000);
  std::istringstream all(rvtest::ReadFileBytes(rvtest::WinPath(out)));
  char own[32];
  // The trailing space keeps a four-digit pid from matching the start of a longer one; "1234 "
  // does not occur in "12345 ".
  snprintf(own, sizeof own, "in process %04lx ", static_cast<unsigned long>(pid));
  std::string stacks, line;
  bool keep = false;
  while (std::getline(all, line)) {
    // Each backtrace header switches keeping on or off for the lines that follow. Lines before the
    // first header are dropped, since keep starts false.
    if (line.rfind("Backtracing for thread", 0) == 0) keep = line.find(own) != std::string::npos;
    if (keep) stacks += line + "\n";
  }
  return stacks;
}

// Deleted by ClearSharedState and read back by ExpectRegistry.
const wchar_t* kUninstallKey = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Lumora";
// Its "Lumora" value is the install-path marker.
const wchar_t* kMakerKey = L"SOFTWARE\\Rororurov";
// The configured shortcuts (res/test/config-test.ini, section lnks).
const wchar_t* kPlayLink = L"Lumora-Emberfall.lnk";
const wchar_t* kUpdateLink = L"Lumora登录平台.lnk";
// The .url shortcuts are INI files, so they are read through IniValue.
const wchar_t* kXUrl = L"Lumora-官网入口.url";
const wchar_t* kSUrl = L"Lumora-互通版.url";

}  // namespace

// An unset variable gives "", so paths built from it become relative.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Parsed on the first call and then cached in a function-local static. A parse failure caches an
// empty manifest, which ExpectInstalledTree asserts against.
const Manifest& Package() {
  static Manifest m = [] {
    Manifest out;
    std::string pkg = Env("RV_CDN_PACKAGE");
    std::ifstream in(rvtest::WinPath(pkg + "/package.json").c_str(), std::ios::binary);
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &root, &errors)) return out;
    out.version = root["version"].asString();
    out.archiveUrl = root["archive"]["url"].asString();
    out.archiveSize = root["archive"]["size"].asInt64();
    std::map<std::string, std::string> partUrl;
    for (const auto& p : root["parts"]) {
      out.parts.push_back(p);
      partUrl[p["name"].asString()] = p["url"].asString();
    }
    // An installed path that is also a part's name is compared with the CDN's served copy of that
    // part. Any other path is compared with the package's tree/ folder.
    for (const auto& rel : root["installed"]) {
      std::string path = rel.asString();
      auto part = partUrl.find(path);
      std::wstring source = part != partUrl.end() ? ServedPath(part->second)
                                                  : rvtest::WinPath(pkg + "/tree/" + path);
      out.installed.push_back({Backslashes(Wide(path)), source});
    }
    return out;
  }();
  return m;
}

std::wstring ServedPath(const std::string& url) {
  // For example, "2301/lumora.7z" becomes ...\\cdn\\main\\lumora\\lumoragfg\\2301\\lumora.7z.
  return Backslashes(rvtest::WinPath(Env("RV_CDN_PACKAGE") + "/cdn/main/lumora/lumoragfg/") + Wide(url));
}

int Cdn(const std::string& args) {
  // RV_CDN_PY is joined to the literal at compile time. args stays unquoted, so the shell splits
  // it into words. A run may take up to 60 s.
  return uitest::RunNative("python3 '" RV_CDN_PY "' ctl '" + Env("RV_CDN_STATE") + "' " + args,
                           60000);
}

// Returns the access log's size, using only its low 32 bits. A missing log gives 0, so a later
// Fetches reads from the start.
size_t LogMark() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(rvtest::WinPath(Env("RV_CDN_ACCESS_LOG")).c_str(), GetFileExInfoStandard, &data))
    return 0;
  return data.nFileSizeLow;
}

std::vector<Fetch> Fetches(size_t since) {
  Sleep(300);  // nginx writes its line after the answer went out
  std::string text = rvtest::ReadFileBytes(rvtest::WinPath(Env("RV_CDN_ACCESS_LOG")));
  std::vector<Fetch> out;
  // A mark past the end, as when the log is now shorter, yields no fetches.
  if (since > text.size()) return out;
  std::istringstream lines(text.substr(since));
  // Captures endpoint, status, bytes, the quoted range ("-" for none), the method and the path.
  // For example `main 206 1024 "bytes=0-1023" "GET /x HTTP/1.1" 5` gives main, 206, 1024,
  // "bytes=0-1023", GET, /x. The last number is matched but not kept.
  std::regex line(R"RE(^(\S+) (\d+) (\d+) "([^"]*)" "(\S+) (\S+)[^"]*" (\d+)\r?$)RE");
  std::string l;
  while (std::getline(lines, l)) {
    std::smatch m;
    // Lines in any other format are skipped without notice.
    if (!std::regex_match(l, m, line)) continue;
    Fetch f;
    f.endpoint = m[1];
    f.status = std::stoi(m[2]);
    f.bytes = std::stoll(m[3]);
    f.range = m[4] == "-" ? "" : std::string(m[4]);
    f.method = m[5];
    f.path = m[6];
    out.push_back(f);
  }
  return out;
}

std::vector<Fetch> FetchesOf(size_t since, const std::string& name) {
  std::vector<Fetch> out;
  for (const Fetch& f : Fetches(since))
    if (f.method == "GET" && f.path.size() >= name.size() &&
        f.path.compare(f.path.size() - name.size(), name.size(), name) == 0)
      out.push_back(f);
  return out;
}

std::string ScenarioConfig() {
  std::string ini = apptest::ConfigForThisRun();
  // Each key's value comes from RV_CDN_ plus the key in upper case; for example "sourceiphttp" is
  // read from RV_CDN_SOURCEIPHTTP.
  for (const char* key : {"domainurl", "domainurlhttp", "sourceip", "sourceiphttp"}) {
    std::string env = "RV_CDN_" + std::string(key);
    for (auto& c : env) c = static_cast<char>(toupper(c));
    ini = apptest::SetKey(ini, key, Env(env.c_str()).c_str());
  }
  return ini;
}

std::vector<std::string> EventIds() {
  std::vector<std::string> ids;
  for (const auto& e : apptest::Events()) ids.push_back(apptest::BodyOf(e)["EventID"].asString());
  return ids;
}

int Count(const std::vector<std::string>& ids, const std::string& id) {
  return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

std::vector<std::string> ErrorTypes() {
  std::vector<std::string> types;
  for (const auto& e : apptest::Events()) {
    Json::Value body = apptest::BodyOf(e);
    if (body["EventID"].asString() == "DL_Error") types.push_back(body["EventValue"]["errortype"].asString());
  }
  // Reports started close together may arrive in either order.
  std::sort(types.begin(), types.end());
  return types;
}

// WaitFor's result is ignored. After a timeout, whatever arrived is returned and the caller's
// EXPECT shows the shortfall. The extra second gives surplus reports time to arrive.
std::vector<std::string> WaitErrorTypes(size_t count, DWORD ms) {
  apptest::WaitFor([&] { return ErrorTypes().size() >= count; }, ms);
  Sleep(1000);
  return ErrorTypes();
}

void ExpectSignedReports() {
  for (const auto& e : apptest::Events()) {
    EXPECT_EQ("POST", e["method"].asString());
    EXPECT_EQ("/event", e["path"].asString());
    // The request head is printed when the signature check failed.
    EXPECT_TRUE(e["sign_ok"].asBool()) << e["head"].asString();
  }
}

int IndexOf(const std::vector<std::string>& ids, const std::string& id, int from) {
  // A negative from is treated as 0.
  for (size_t i = from < 0 ? 0 : from; i < ids.size(); ++i)
    if (ids[i] == id) return static_cast<int>(i);
  return -1;
}

void ClearSharedState() {
  std::wstring desktop = DesktopFolder();
  // Failed deletions are ignored, because an absent shortcut is the wanted state.
  for (const wchar_t* name : {kPlayLink, kUpdateLink, kXUrl, kSUrl}) DeleteFileW(Join(desktop, name).c_str());
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
  HKEY maker = nullptr;
  // The maker key is created or opened rather than deleted, so it exists for the product to write
  // into. Only its "Lumora" value is removed.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMakerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &maker, nullptr) ==
      ERROR_SUCCESS) {
    RegDeleteValueW(maker, L"Lumora");
    RegCloseKey(maker);
  }
}

// trace reads product.m_dir. This works because product is declared before trace and is therefore
// constructed first.
Installer::Installer(const std::string& ini) : product(ini), trace(product.m_dir + L"\\workflow.log") {}

Installer::~Installer() {
  // Runs before the product member is destroyed, so a still-running process can be attached to.
  if (::testing::Test::HasFailure()) std::cout << Diagnosis() << std::flush;
}

bool Installer::Start() {
  // The product's own environment turns its trace on; nothing else started here inherits it.
  SetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", trace.c_str());
  bool started = product.Start();
  SetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", nullptr);
  if (!started) return false;
  main = product.WaitMainWindow(60000);
  return main != nullptr;
}

std::string Installer::Diagnosis() const {
  std::string text = "---- the product's workflow trace (last lines of " + HostPath(trace) + ")\n" +
                     LastLines(rvtest::ReadFileBytes(trace), 80);
  // A zero wait that times out means the process still runs; only then is the debugger attached.
  if (product.Process() && WaitForSingleObject(product.Process(), 0) == WAIT_TIMEOUT)
    text += "---- its threads\n" + ThreadStacks(product.Pid(), product.m_dir);
  else
    text += "---- it has ended\n";
  return text;
}

void Installer::SetFolder(const std::wstring& folder) {
  // SMTO_ABORTIFHUNG with 5 s keeps a hung product from blocking the test.
  SendMessageTimeoutW(GetDlgItem(main, IDC_INSTALL_PATH), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(folder.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
}

bool Installer::Click(int id) { return apptest::Click(main, id); }
bool Installer::Visible(int id) const { return IsWindowVisible(GetDlgItem(main, id)) != FALSE; }
bool Installer::Enabled(int id) const { return IsWindowEnabled(GetDlgItem(main, id)) != FALSE; }
std::wstring Installer::Text(int id) const { return apptest::TextOf(GetDlgItem(main, id)); }

bool Installer::WaitDownloading(DWORD ms) const {
  return apptest::WaitFor([&] {
    // The Install button must also be hidden, so the set-up view with its bar does not count as
    // downloading.
    return Visible(IDC_PAUSE) && Enabled(IDC_PAUSE) && Visible(IDC_DOWNLOAD_BAR) && !Visible(IDC_INSTALL);
  }, ms);
}

bool Installer::WaitPaused(DWORD ms) const {
  return apptest::WaitFor([&] { return Visible(IDC_CONTINUE) && !Visible(IDC_PAUSE); }, ms);
}

bool Installer::WaitReady(DWORD ms) const {
  return apptest::WaitFor([&] { return Visible(IDC_PLAY) && Enabled(IDC_PLAY); }, ms);
}

bool Installer::WaitInstallOffered(DWORD ms) const {
  return apptest::WaitFor([&] { return Visible(IDC_INSTALL) && !Visible(IDC_PAUSE); }, ms);
}

HWND Installer::WaitPopup(DWORD ms) const {
  HWND popup = nullptr;
  apptest::WaitFor([&] {
    std::vector<HWND> p = product.Popups();
    // Takes the first pop-up found. It stays null if none appears within ms.
    popup = p.empty() ? nullptr : p.front();
    return popup != nullptr;
  }, ms);
  return popup;
}

double Installer::DoneMB() const {
  std::wstring text = Text(IDC_AMOUNT);
  size_t colon = text.find(L':');
  if (colon == std::wstring::npos) return -1;
  try {
    // stod skips the blank after the colon and stops at "MB", so " 1.2MB/3.4MB" gives 1.2. Text
    // without a number throws, and that yields -1.
    return std::stod(text.substr(colon + 1));
  } catch (...) {
    return -1;
  }
}

std::wstring Installer::Status(const std::wstring& folder, const wchar_t* section, const wchar_t* key) const {
  // The status file lives in tmp_download\\downinfo.ini below the install folder.
  return IniValue(Join(folder, L"tmp_download\\downinfo.ini"), section, key);
}

void Installer::Screenshot(const std::string& name, DWORD settleMs) const {
  Sleep(settleMs);
  uitest::Pixels shot = uitest::Screenshot(Env("RV_BUILD_DIR") + "/" + name + ".png");
  EXPECT_EQ(1920, shot.w) << "screenshot " << name;
}

std::wstring NewInstallFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterized names contain '/'. For example "Install/PartCheck" with "Fails…/DataPart"
  // becomes "Install_PartCheck.Fails…_DataPart.game".
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".game";
  for (char& c : name) if (c == '/') c = '_';
  return rvtest::FreshDir(name) + L"\\Lumora 游戏";
}

void ExpectInstalledTree(const std::wstring& folder) {
  const Manifest& m = Package();
  ASSERT_FALSE(m.installed.empty()) << "no package manifest";
  std::set<std::wstring> present;
  ListFiles(folder, L"", &present);
  int differ = 0;
  for (const PackageFile& f : m.installed) {
    std::wstring path = Join(folder, f.rel);
    if (!present.count(f.rel)) {
      ADD_FAILURE() << "missing: " << testing::PrintToString(f.rel);
      continue;
    }
    // Each matched file is erased, so what remains in present afterwards is the set of extra
    // files.
    present.erase(f.rel);
    // Only the first 5 differing files are named; the EXPECT that follows checks the total.
    if (rvtest::ReadFileBytes(path) != rvtest::ReadFileBytes(f.source) && ++differ <= 5)
      ADD_FAILURE() << "differs from the package: " << testing::PrintToString(f.rel);
  }
  EXPECT_EQ(0, differ);
  present.erase(L"uins0000.dat");
  for (const auto& extra : present) ADD_FAILURE() << "left beside the game: " << testing::PrintToString(extra);
  // ListFiles records only files, so an empty tmp_download folder would not show as extra. It
  // needs this check of its own.
  EXPECT_FALSE(Exists(Join(folder, L"tmp_download"))) << "the temporary folder stays";
}

void ExpectUninstallList(const std::wstring& folder) {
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
  // LinkTarget needs COM on this thread, so COM is initialized only around the two .lnk reads.
  CoInitialize(nullptr);
  EXPECT_EQ(Join(folder, L"play.exe"), LinkTarget(Join(desktop, kPlayLink)));
  EXPECT_EQ(Join(folder, L"autoUpdate.exe"), LinkTarget(Join(desktop, kUpdateLink)));
  CoUninitialize();
  EXPECT_EQ(L"http://127.0.0.1:1", IniValue(Join(desktop, kXUrl), L"InternetShortcut", L"URL"));
  EXPECT_EQ(Join(folder, L"x.ico"), IniValue(Join(desktop, kXUrl), L"InternetShortcut", L"IconFile"));
  EXPECT_EQ(L"http://127.0.0.1:1/", IniValue(Join(desktop, kSUrl), L"InternetShortcut", L"URL"));
  EXPECT_EQ(Join(folder, L"s.ico"), IniValue(Join(desktop, kSUrl), L"InternetShortcut", L"IconFile"));
}

void ExpectRegistry(const std::wstring& folder) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key)) << "no uninstall entry";
  std::wstring command = Join(folder, L"RavelinUninstall.exe");
  // The command is quoted only when it contains a blank. NewInstallFolder's name always has one.
  if (command.find(L' ') != std::wstring::npos) command = L"\"" + command + L"\"";
  EXPECT_EQ(command, RegText(key, L"UnInstallString"));
  EXPECT_EQ(command, RegText(key, L"DisplayIcon"));
  EXPECT_EQ(L"Lumora-Emberfall", RegText(key, L"DisplayName"));
  EXPECT_EQ(L"Rororurov", RegText(key, L"Publisher"));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMakerKey, 0, KEY_READ, &key));
  // The marker names the folder with a trailing backslash.
  EXPECT_EQ(folder + L"\\", RegText(key, L"Lumora")) << "the install-path marker";
  RegCloseKey(key);
}

}  // namespace e2e
