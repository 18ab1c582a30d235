// The test product's per-test copy (see test_product.h).
#include "test_product.h"

#include <regex>

#include <gtest/gtest.h>

#include "driver_text.h"
#include "remote_windows.h"
#include "test_paths.h"

namespace rvdrive {

namespace {

// TestConfig reads the configuration from this resource, and Product's constructor overwrites it
// in the copy.
const wchar_t kConfigType[] = L"INI";
const int kConfigId = 172;

std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, so the name falls back to "product".
  return info ? std::string(info->test_suite_name()) + "." + info->name() : "product";
}

BOOL CALLBACK FirstLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD lang, LONG_PTR found) {
  *reinterpret_cast<WORD*>(found) = lang;
  // Returning FALSE stops the enumeration after the first language.
  return FALSE;
}

// The language of a module's resource, for replacing it in place.
WORD ResourceLanguage(const std::wstring& exe, LPCWSTR type, LPCWSTR name) {
  // Neutral is kept when the module cannot be loaded or has no such resource.
  WORD lang = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return lang;
  EnumResourceLanguagesW(m, type, name, &FirstLanguage, reinterpret_cast<LONG_PTR>(&lang));
  FreeLibrary(m);
  return lang;
}

}  // namespace

std::string TestConfig() {
  std::wstring exe = rvtest::WinPath(RV_TEST_PRODUCT);
  // Loaded as a data file only, so no code of the product runs. The bytes are copied into text
  // before FreeLibrary unmaps them, and a missing resource gives "".
  HMODULE m = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return std::string();
  std::string text;
  if (HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(kConfigId), kConfigType)) {
    HGLOBAL g = LoadResource(m, r);
    text.assign(static_cast<const char*>(LockResource(g)), SizeofResource(m, r));
  }
  FreeLibrary(m);
  return text;
}

std::string SetKey(const std::string& ini, const std::string& key, const char* value) {
  // Matches only a whole CRLF-terminated line starting with key=. "$1" puts back the newline the
  // match consumed. SetKey(ini, "eventhost", "h:1") turns "a=1\r\neventhost=x\r\n" into
  // "a=1\r\neventhost=h:1\r\n". A missing key leaves the text unchanged, and only the first
  // occurrence changes.
  std::regex line("(^|\n)" + key + "=[^\r\n]*\r\n");
  return std::regex_replace(ini, line, value ? "$1" + key + "=" + value + "\r\n" : "$1",
                            std::regex_constants::format_first_only);
}

std::string ConfigForThisRun() {
  std::string host = "127.0.0.1:" + Env("RV_EVENT_PORT");
  return SetKey(TestConfig(), "eventhost", host.c_str());
}

Product::Product(const std::string& ini) : Product(ini, rvtest::WinPath(RV_TEST_PRODUCT)) {}

Product::Product(const std::string& ini, const std::wstring& exe) {
  std::string name = TestName();
  for (char& c : name) if (c == '/') c = '_';
  m_dir = rvtest::FreshDir(name);
  // Keeps the exe's file name, including the backslash before it, under m_dir. exe must contain a
  // backslash.
  m_exe = m_dir + exe.substr(exe.find_last_of(L'\\'));
  CopyFileW(exe.c_str(), m_exe.c_str(), FALSE);
  // The language is read from the copy so that UpdateResourceW replaces the existing entry instead
  // of adding another language variant beside it.
  WORD lang = ResourceLanguage(m_exe, kConfigType, MAKEINTRESOURCEW(kConfigId));
  // FALSE keeps the copy's other resources. If the update cannot begin, the copy keeps its
  // original configuration.
  HANDLE update = BeginUpdateResourceW(m_exe.c_str(), FALSE);
  if (update) {
    UpdateResourceW(update, kConfigType, MAKEINTRESOURCEW(kConfigId), lang, const_cast<char*>(ini.data()),
                    static_cast<DWORD>(ini.size()));
    EndUpdateResourceW(update, FALSE);
  }
}

Product::~Product() {
  if (m_pi.hProcess) {
    // Any process that was started is ended unconditionally, and the destructor waits up to 10 s
    // for it to go.
    TerminateProcess(m_pi.hProcess, 1);
    WaitForSingleObject(m_pi.hProcess, 10000);
    CloseHandle(m_pi.hProcess);
    CloseHandle(m_pi.hThread);
  }
}

bool Product::Start() {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  std::wstring line = L"\"" + m_exe + L"\"";
  // The command line is a writable copy with the path quoted. The current folder is m_dir, and the
  // null environment lets Installer's variables reach the child.
  return CreateProcessW(m_exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                        m_dir.c_str(), &si, &m_pi) != FALSE;
}

DWORD Product::WaitExit(DWORD ms) {
  // When the wait fails or times out, STILL_ACTIVE is returned without asking for the exit code.
  if (WaitForSingleObject(m_pi.hProcess, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(m_pi.hProcess, &code);
  return code;
}

HWND Product::WaitMainWindow(DWORD ms) const {
  HWND main = nullptr;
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
    // "#32770" is the dialog window class used by message boxes and folder dialogs. The two titles
    // exclude the main window and the frame.
    if (IsWindowVisible(h) && std::wstring(cls) == L"#32770" && text != L"LumoraDownloader" &&
        text != L"安装")
      popups.push_back(h);
  }
  return popups;
}

HWND Product::WaitPopup(DWORD ms) const {
  HWND popup = nullptr;
  WaitFor([&] {
    std::vector<HWND> p = Popups();
    // The first pop-up in EnumWindows order, which runs from the top of the z-order.
    popup = p.empty() ? nullptr : p.front();
    return popup != nullptr;
  }, ms);
  return popup;
}

}  // namespace rvdrive
