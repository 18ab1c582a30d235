// The test product run from a test: a copy of its own per test, with its embedded configuration
// rewritten (the ports are known only when the test runs), started and its windows found.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

namespace rvdrive {

// The test product's embedded configuration (GBK text with CRLF).
std::string TestConfig();
// The configuration with a key's value replaced; a `value` of nullptr removes its line.
std::string SetKey(const std::string& ini, const std::string& key, const char* value);
// The configuration pointing the event service at the test service's port.
std::string ConfigForThisRun();

// One run of the test product in a folder of its own.
class Product {
public:
  // Copies the test product into a fresh folder named after the test and writes `ini` into the
  // copy's configuration resource.
  explicit Product(const std::string& ini = ConfigForThisRun());
  // The same for another build of the program: `exe` is its Windows path.
  Product(const std::string& ini, const std::wstring& exe);
  ~Product();
  Product(const Product&) = delete;
  Product& operator=(const Product&) = delete;
  bool Start();
  // The exit code once the process ended within ms; STILL_ACTIVE otherwise.
  DWORD WaitExit(DWORD ms);
  DWORD Pid() const { return m_pi.dwProcessId; }
  HANDLE Process() const { return m_pi.hProcess; }
  // The visible main window ("LumoraDownloader") once it is shown, null after ms.
  HWND WaitMainWindow(DWORD ms = 30000) const;
  // The process's visible top-level dialog windows other than the main window and the frame.
  std::vector<HWND> Popups() const;
  // The first of them to show (message box, folder dialog, agreement dialog); null after ms.
  HWND WaitPopup(DWORD ms) const;

  std::wstring m_dir;  // the copy's folder (also its current folder)
  std::wstring m_exe;

private:
  PROCESS_INFORMATION m_pi = {};
};

}  // namespace rvdrive
