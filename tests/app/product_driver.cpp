// The test product driven from another process of the same Wine prefix.
#include "product_driver.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "test_paths.h"

namespace apptest {

namespace {

// The variable's value turned into a Windows path by rvtest::WinPath; an empty string when the
// variable is unset.
std::wstring Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? rvtest::WinPath(v) : std::wstring();
}

std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// "Suite.Name" of the running test, or "product" when no test runs; the constructor uses it as the
// copy's folder name.
std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : "product";
}

// Keeps the language of the first resource reported and returns FALSE so the enumeration stops
// there.
BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR found) {
  *reinterpret_cast<WORD*>(found) = lang;
  return FALSE;
}

// The language of a module's resource, for replacing it in place.
WORD ResourceLanguage(const std::wstring& exe, LPCWSTR type, LPCWSTR name) {
  // The neutral language stays the answer when the module does not load or has no such resource.
  WORD lang = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return lang;
  EnumResourceLanguagesW(m, type, name, &FirstLanguage, reinterpret_cast<LONG_PTR>(&lang));
  FreeLibrary(m);
  return lang;
}

// Adds each top-level window whose owning process is found->first; returning TRUE keeps the
// enumeration going over all windows.
BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<std::pair<DWORD, std::vector<HWND>>*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == found->first) found->second.push_back(hwnd);
  return TRUE;
}

// Keeps enumerating after a match, so the flag only ever goes from false to true.
BOOL CALLBACK MatchChildText(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<std::pair<std::wstring, bool>*>(param);
  if (TextOf(child) == search->first) search->second = true;
  return TRUE;
}

}  // namespace

// The text is copied out of the resource before FreeLibrary, since the pointer from LockResource
// belongs to the loaded module; an empty string when the product or resource 172 cannot be loaded.
std::string TestConfig() {
  std::wstring exe = rvtest::WinPath(RV_TEST_PRODUCT);
  HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return std::string();
  std::string text;
  if (HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(172), L"INI")) {
    HGLOBAL g = LoadResource(m, r);
    text.assign(static_cast<const char*>(LockResource(g)), SizeofResource(m, r));
  }
  FreeLibrary(m);
  return text;
}

// Only the first line that starts the text or follows a newline and ends in CRLF is replaced; "$1"
// keeps that newline. With ini "a=1\r\nport=x\r\n", key "port" and value "9" the result is
// "a=1\r\nport=9\r\n"; with nullptr it is "a=1\r\n". A key with no line leaves the text unchanged.
std::string SetKey(const std::string& ini, const std::string& key, const char* value) {
  std::regex line("(^|\n)" + key + "=[^\r\n]*\r\n");
  return std::regex_replace(ini, line, value ? "$1" + key + "=" + value + "\r\n" : "$1",
                            std::regex_constants::format_first_only);
}

std::string ConfigForThisRun() {
  std::string host = "127.0.0.1:" + EnvText("RV_EVENT_PORT");
  return SetKey(TestConfig(), "eventhost", host.c_str());
}

Product::Product(const std::string& ini) {
  std::string name = TestName();
  for (char& c : name) if (c == '/') c = '_';
  m_dir = rvtest::FreshDir(name);
  m_exe = m_dir + L"\\RavelinDownloader-test.exe";
  CopyFileW(rvtest::WinPath(RV_TEST_PRODUCT).c_str(), m_exe.c_str(), FALSE);
  // The copy's existing language is reused so UpdateResourceW replaces that entry instead of
  // adding a second language of the same resource.
  WORD lang = ResourceLanguage(m_exe, L"INI", MAKEINTRESOURCEW(172));
  HANDLE update = BeginUpdateResourceW(m_exe.c_str(), FALSE);
  if (update) {
    UpdateResourceW(update, L"INI", MAKEINTRESOURCEW(172), lang, const_cast<char*>(ini.data()),
                    static_cast<DWORD>(ini.size()));
    EndUpdateResourceW(update, FALSE);
  }
}

// A started product is killed with code 1 and waited for up to 10 seconds before its handles are
// closed.
Product::~Product() {
  if (m_pi.hProcess) {
    TerminateProcess(m_pi.hProcess, 1);
    WaitForSingleObject(m_pi.hProcess, 10000);
    CloseHandle(m_pi.hProcess);
    CloseHandle(m_pi.hThread);
  }
}

bool Product::Start() {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  // CreateProcessW may write into the command line, so it gets the string's own buffer; the copy's
  // folder is its current folder.
  std::wstring line = L"\"" + m_exe + L"\"";
  return CreateProcessW(m_exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        m_dir.c_str(), &si, &m_pi) != FALSE;
}

DWORD Product::WaitExit(DWORD ms) {
  // A timeout or failed wait both give STILL_ACTIVE, so an exit code of that value cannot be told
  // apart from a running process.
  if (WaitForSingleObject(m_pi.hProcess, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(m_pi.hProcess, &code);
  return code;
}

HWND Product::WaitMainWindow(DWORD ms) const {
  HWND main = nullptr;
  // The last visible window with that title found in a pass wins; null after ms.
  WaitFor([&] {
    for (HWND h : WindowsOf(Pid()))
      if (IsWindowVisible(h) && TextOf(h) == L"LumoraDownloader") main = h;
    return main != nullptr;
  }, ms);
  return main;
}

std::vector<HWND> Product::Popups() const {
  std::vector<HWND> popups;
  for (HWND h : WindowsOf(Pid())) {
    wchar_t cls[64] = L"";
    GetClassNameW(h, cls, 64);
    std::wstring text = TextOf(h);
    // "#32770" is the standard dialog class; the main window and the frame are left out by their
    // titles.
    if (IsWindowVisible(h) && std::wstring(cls) == L"#32770" && text != L"LumoraDownloader" &&
        text != L"安装")
      popups.push_back(h);
  }
  return popups;
}

bool HasChildText(HWND parent, const std::wstring& text) {
  std::pair<std::wstring, bool> search(text, false);
  EnumChildWindows(parent, &MatchChildText, reinterpret_cast<LPARAM>(&search));
  return search.second;
}

std::vector<HWND> WindowsOf(DWORD pid) {
  std::pair<DWORD, std::vector<HWND>> found(pid, {});
  EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&found));
  return found.second;
}

bool Click(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // Posted, not sent: true once queued, before the product handles the click.
  return button && PostMessageW(button, BM_CLICK, 0, 0);
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[512] = L"";
  // At most 511 characters; when the window hangs for 5 seconds the text stays empty.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      5000, nullptr);
  return text;
}

bool WaitFor(const std::function<bool()>& cond, DWORD ms) {
  DWORD start = GetTickCount();
  while (!cond()) {
    // Unsigned subtraction stays right when the tick count wraps; cond is checked first, so ms 0
    // still succeeds when it already holds.
    if (GetTickCount() - start > ms) return false;
    Sleep(50);
  }
  return true;
}

std::vector<Json::Value> Events() {
  std::vector<Json::Value> events;
  std::ifstream in(Env("RV_EVENT_LOG").c_str());
  std::string line;
  Json::CharReaderBuilder builder;
  // One JSON record per line; lines that do not parse are skipped, and the file is read again on
  // every call.
  while (std::getline(in, line)) {
    Json::Value v;
    std::string errors;
    std::istringstream s(line);
    if (Json::parseFromStream(builder, s, &v, &errors)) events.push_back(v);
  }
  return events;
}

void ClearEvents() { std::ofstream(Env("RV_EVENT_LOG").c_str(), std::ios::trunc); }

bool WaitEvents(size_t count, DWORD ms) {
  return WaitFor([&] { return Events().size() >= count; }, ms);
}

void SetEventMode(const std::string& mode) {
  std::ofstream out(Env("RV_EVENT_MODE").c_str(), std::ios::binary | std::ios::trunc);
  out << mode << "\n";
}

Json::Value BodyOf(const Json::Value& event) {
  Json::Value v;
  std::string errors;
  // The record's body is itself JSON held as a string; a null value when it does not parse.
  std::istringstream s(event["body"].asString());
  Json::CharReaderBuilder builder;
  Json::parseFromStream(builder, s, &v, &errors);
  return v;
}

}  // namespace apptest
