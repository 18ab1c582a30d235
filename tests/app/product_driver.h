// Driving the test product from a test: a per-test copy with its configuration rewritten, its
// windows found by process, buttons clicked, and the test event service's records read back.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <json/json.h>
#pragma GCC diagnostic pop

namespace apptest {

// The test product's embedded configuration (GBK text with CRLF).
std::string TestConfig();
// The configuration with a key's value replaced; an empty `value` of nullptr removes its line.
std::string SetKey(const std::string& ini, const std::string& key, const char* value);
// The configuration pointing the event service at the test service's port.
std::string ConfigForThisRun();

// One run of the test product in a folder of its own.
class Product {
public:
  // Copies the test product into a fresh folder named after the test and writes `ini` into the
  // copy's configuration resource (the ports are known only now).
  explicit Product(const std::string& ini = ConfigForThisRun());
  ~Product();
  bool Start();
  // The exit code once the process ended within ms; STILL_ACTIVE otherwise.
  DWORD WaitExit(DWORD ms);
  DWORD Pid() const { return m_pi.dwProcessId; }
  HANDLE Process() const { return m_pi.hProcess; }
  // The visible main window ("LumoraDownloader") once it is shown, null after ms.
  HWND WaitMainWindow(DWORD ms = 30000) const;
  // The process's visible top-level dialog windows other than the main window and the frame.
  std::vector<HWND> Popups() const;

  std::wstring m_dir;  // the copy's folder (also its current folder)
  std::wstring m_exe;

private:
  PROCESS_INFORMATION m_pi = {};
};

// Every top-level window of a process (visible or not).
std::vector<HWND> WindowsOf(DWORD pid);
// Posts a button click to the control id of a window (BM_CLICK, as a click of the mouse).
bool Click(HWND dialog, int id);
std::wstring TextOf(HWND hwnd);
// True when a child window of parent has this text.
bool HasChildText(HWND parent, const std::wstring& text);
// Waits until cond holds or ms pass (no message pump: the product is another process).
bool WaitFor(const std::function<bool()>& cond, DWORD ms = 10000);

// The test event service's records, in arrival order; ClearEvents forgets those so far.
void ClearEvents();
std::vector<Json::Value> Events();
bool WaitEvents(size_t count, DWORD ms = 15000);
// How the service answers the next requests: "normal", "slow 3000", "never", "refuse".
void SetEventMode(const std::string& mode);
// The body of a record as JSON.
Json::Value BodyOf(const Json::Value& event);

}  // namespace apptest
