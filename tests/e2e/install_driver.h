// The installation scenarios' support: the package's manifest, the test CDN's control and access
// log, the test product configured for both servers and driven through its controls, and the
// checks of what an installation leaves (tree, uninstall list, shortcuts, registry, events).
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "product_driver.h"

namespace e2e {

std::string Env(const char* name);

// A file the installation must leave: its path below the install folder ('\\') and the
// package's copy of it (a Windows path).
struct PackageFile {
  std::wstring rel;
  std::wstring source;
};
// package.json of the package the CDN serves.
struct Manifest {
  std::string version;
  std::string archiveUrl;  // "2301/lumora.7z"
  long long archiveSize = 0;
  std::vector<Json::Value> parts;  // {name, url, size, hash, dir}
  std::vector<PackageFile> installed;
};
const Manifest& Package();
// The served copy of a file of the main source, by its URL below the base.
std::wstring ServedPath(const std::string& url);

// `cdn.py ctl STATE args` on the running CDN; its exit status.
int Cdn(const std::string& args);

// One line of nginx's access log.
struct Fetch {
  std::string endpoint, range, method, path;
  int status = 0;
  long long bytes = 0;
};
// The log's current end, and the lines written after a mark.
size_t LogMark();
std::vector<Fetch> Fetches(size_t since);
// The GET requests after a mark whose path ends with name (HEAD requests only ask for sizes).
std::vector<Fetch> FetchesOf(size_t since, const std::string& name);

// The test product's configuration naming the CDN's four bases and the event service.
std::string ScenarioConfig();

// Reports received so far: their EventIDs in order of arrival, and the errortypes of the
// "DL_Error" reports, sorted (reports started together arrive in any order).
std::vector<std::string> EventIds();
// How often id occurs among ids.
int Count(const std::vector<std::string>& ids, const std::string& id);
std::vector<std::string> ErrorTypes();
// The error types once at least count "DL_Error" reports came (or after ms), and a moment more
// for any that should not come.
std::vector<std::string> WaitErrorTypes(size_t count, DWORD ms = 20000);
// Every report was a signed POST to /event.
void ExpectSignedReports();
// The position of the first event named id at or after from; -1 when none.
int IndexOf(const std::vector<std::string>& ids, const std::string& id, int from = 0);

// What an earlier scenario left in the prefix that this one checks afresh: the desktop
// shortcuts, the uninstall entry, the install-path marker (its parent key made so that the
// product can write it).
void ClearSharedState();

// The test product with the scenario configuration, driven through its window. It runs with its
// workflow trace on (workflow.log in its folder); when the scenario has failed, the installer's
// end prints the trace's last lines and the stacks of the product's threads.
class Installer {
public:
  explicit Installer(const std::string& ini = ScenarioConfig());
  ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;
  // Starts the process and waits for its window; false when it did not show.
  bool Start();
  // Types the install folder into the path field (as a person would).
  void SetFolder(const std::wstring& folder);
  bool Click(int id);
  bool Visible(int id) const;
  bool Enabled(int id) const;
  std::wstring Text(int id) const;
  // Waits for a view, read from the controls: the progress view with Pause enabled, the paused
  // look (Continue shown), ready to play (Play shown and enabled), the set-up view (Install).
  bool WaitDownloading(DWORD ms = 60000) const;
  bool WaitPaused(DWORD ms = 60000) const;
  bool WaitReady(DWORD ms = 120000) const;
  bool WaitInstallOffered(DWORD ms = 60000) const;
  // The first visible pop-up of the process (message box, folder dialog); null after ms.
  HWND WaitPopup(DWORD ms = 15000) const;
  // The amount label's done megabytes ("下载量: 1.2MB/3.4MB" gives 1.2); -1 without a number.
  double DoneMB() const;
  // The status file of the install folder: a value of a section, "" when absent.
  std::wstring Status(const std::wstring& folder, const wchar_t* section, const wchar_t* key) const;
  // The whole screen saved as build/<name>.png, after settleMs for the frame's next render.
  void Screenshot(const std::string& name, DWORD settleMs = 300) const;

  // What the product was doing: the trace's last lines and, while it runs, its threads' stacks.
  std::string Diagnosis() const;

  apptest::Product product;
  HWND main = nullptr;
  std::wstring trace;  // the product's workflow trace
};

// A new folder to install into for this test, emptied (its name holds a blank and Chinese);
// outside the product's folder, so that a later run of the product finds what an earlier left.
std::wstring NewInstallFolder();
// The installed tree equals the package's files byte for byte, no temporary folder remains,
// and nothing else was left but the uninstall list.
void ExpectInstalledTree(const std::wstring& folder);
// Every installed file is a line of the uninstall list.
void ExpectUninstallList(const std::wstring& folder);
// The configured desktop shortcuts point into the folder.
void ExpectShortcuts(const std::wstring& folder);
// The uninstall entry and the install-path marker name the folder.
void ExpectRegistry(const std::wstring& folder);

}  // namespace e2e
