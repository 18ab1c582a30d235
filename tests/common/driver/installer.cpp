// The test product driven through a whole installation (see installer.h).
#include "installer.h"

#include <cstring>
#include <iostream>

#include <gtest/gtest.h>

#include "driver_text.h"
#include "gui_driver.h"
#include "product_diagnosis.h"
#include "remote_windows.h"
#include "resource.h"
#include "test_paths.h"

namespace rvdrive {

// trace and hold derive from product.m_dir. They are declared after product, so product is built
// first.
Installer::Installer(const std::string& ini)
    : product(ini), trace(product.m_dir + L"\\workflow.log"), hold(product.m_dir + L"\\hold") {}

// The destructor body runs before the member product is destroyed and terminates its process, so
// Diagnosis still sees a running process.
Installer::~Installer() {
  if (::testing::Test::HasFailure()) std::cout << Diagnosis() << std::flush;
}

bool Installer::Start() {
  // The product's own environment turns its trace and its holds on; nothing else started here
  // inherits them.
  CreateDirectoryW(hold.c_str(), nullptr);
  // CreateProcessW is given no environment block, so the child inherits these variables. They are
  // cleared right after so that later children do not get them.
  SetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", trace.c_str());
  SetEnvironmentVariableW(L"RV_WORKFLOW_HOLD", hold.c_str());
  bool started = product.Start();
  SetEnvironmentVariableW(L"RV_WORKFLOW_TRACE", nullptr);
  SetEnvironmentVariableW(L"RV_WORKFLOW_HOLD", nullptr);
  if (!started) return false;
  // On timeout main stays null, and every control helper then calls GetDlgItem on a null window.
  main = product.WaitMainWindow(60000);
  return main != nullptr;
}

namespace {
std::wstring HoldFile(const std::wstring& folder, const char* moment) {
  // Each char is widened unchanged, so only ASCII moment names keep their meaning.
  return folder + L"\\" + std::wstring(moment, moment + strlen(moment));
}
}  // namespace

void Installer::Hold(const char* moment) const {
  CreateDirectoryW(hold.c_str(), nullptr);
  // CREATE_ALWAYS makes a repeated Hold harmless. The folder is created again above in case it was
  // removed.
  HANDLE file = CreateFileW(HoldFile(hold, moment).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, file) << "no hold file for " << moment;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

void Installer::Release(const char* moment) const {
  // DeleteFileW fails when no hold file exists, so a Release without a matching Hold, or a second
  // Release, fails the test.
  EXPECT_TRUE(DeleteFileW(HoldFile(hold, moment).c_str())) << "no hold to release at " << moment;
}

int Installer::Reached(const char* moment) const {
  std::string lines = rvtest::ReadFileBytes(hold + L"\\reached.txt");
  std::string line = std::string(moment) + "\r\n";
  int n = 0;
  // A match counts only at the start of the text or right after '\n'. For "a.b" in
  // "a.b\r\nxa.b\r\na.b\r\n" this gives 2, because the "xa.b" line is skipped.
  for (size_t at = lines.find(line); at != std::string::npos; at = lines.find(line, at + 1))
    n += at == 0 || lines[at - 1] == '\n';
  return n;
}

std::string Installer::Diagnosis() const {
  std::string text = "---- the product's workflow trace (last lines of " + HostPath(trace) + ")\n" +
                     LastLines(rvtest::ReadFileBytes(trace), 80);
  // A zero wait that times out means the process still runs; only then can the debugger attach.
  if (product.Process() && WaitForSingleObject(product.Process(), 0) == WAIT_TIMEOUT)
    text += "---- its threads\n" + ThreadStacks(product.Pid(), product.m_dir);
  else
    text += "---- it has ended\n";
  return text;
}

void Installer::SetFolder(const std::wstring& folder) {
  // WM_SETTEXT replaces the field's text in one step. SMTO_ABORTIFHUNG with a 5 s bound keeps a
  // hung product from blocking the test.
  SendMessageTimeoutW(GetDlgItem(main, IDC_INSTALL_PATH), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(folder.c_str()), SMTO_ABORTIFHUNG, 5000, nullptr);
}

// The click is only posted, so this returns before the product has handled it.
bool Installer::Click(int id) { return rvdrive::Click(main, id); }
bool Installer::Visible(int id) const { return IsWindowVisible(GetDlgItem(main, id)) != FALSE; }
bool Installer::Enabled(int id) const { return IsWindowEnabled(GetDlgItem(main, id)) != FALSE; }
std::wstring Installer::Text(int id) const { return TextOf(GetDlgItem(main, id)); }

bool Installer::WaitDownloading(DWORD ms) const {
  return WaitFor([&] {
    // Polled every 50 ms by WaitFor. A hidden Install button tells the progress view apart from
    // the set-up view.
    return Visible(IDC_PAUSE) && Enabled(IDC_PAUSE) && Visible(IDC_DOWNLOAD_BAR) && !Visible(IDC_INSTALL);
  }, ms);
}

bool Installer::WaitPaused(DWORD ms) const {
  return WaitFor([&] { return Visible(IDC_CONTINUE) && !Visible(IDC_PAUSE); }, ms);
}

bool Installer::WaitReady(DWORD ms) const {
  return WaitFor([&] { return Visible(IDC_PLAY) && Enabled(IDC_PLAY); }, ms);
}

bool Installer::WaitInstallOffered(DWORD ms) const {
  return WaitFor([&] { return Visible(IDC_INSTALL) && !Visible(IDC_PAUSE); }, ms);
}

HWND Installer::WaitPopup(DWORD ms) const { return product.WaitPopup(ms); }

double Installer::DoneMB() const {
  std::wstring text = Text(IDC_AMOUNT);
  size_t colon = text.find(L':');
  if (colon == std::wstring::npos) return -1;
  try {
    // For "label: 1.2MB/3.4MB" the text after the colon is " 1.2MB/3.4MB". stod skips the blank
    // and stops at 'M', giving 1.2. Text with no number there throws and gives -1.
    return std::stod(text.substr(colon + 1));
  } catch (...) {
    return -1;
  }
}

std::wstring Installer::Status(const std::wstring& folder, const wchar_t* section, const wchar_t* key) const {
  // The file is tmp_download\downinfo.ini below the given install folder, not the product's own
  // folder.
  return IniValue(Join(folder, L"tmp_download\\downinfo.ini"), section, key);
}

void Installer::Screenshot(const std::string& name, DWORD settleMs) const {
  Sleep(settleMs);
  uitest::Pixels shot = uitest::Screenshot(Env("RV_BUILD_DIR") + "/" + name + ".png");
  // Only the screenshot's width is checked.
  EXPECT_EQ(1920, shot.w) << "screenshot " << name;
}

std::wstring NewInstallFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".game";
  // Test names can contain '/' (parameterised tests), which would otherwise make a subfolder. The
  // ".game" suffix keeps this folder apart from Product's folder, which is named after the same
  // test.
  for (char& c : name) if (c == '/') c = '_';
  return rvtest::FreshDir(name) + L"\\Lumora 游戏";
}

}  // namespace rvdrive
