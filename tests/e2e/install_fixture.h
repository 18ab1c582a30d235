// The fixture of the whole-install scenarios (install_scenarios_test.cpp,
// install_faults_test.cpp): a fresh install folder, the CDN restored and the shared state cleared
// before each; starting an install as a person would, and the checks every finished install
// must pass.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_text.h"
#include "event_service.h"
#include "install_checks.h"
#include "installer.h"
#include "package_manifest.h"
#include "remote_windows.h"
#include "test_cdn.h"

namespace e2e {

using namespace rvdrive;

extern const std::wstring kNetworkError;

// The amount label's text for these megabytes ("下载量: 1.2MB/3.4MB").
std::wstring AmountText(double doneMB, double totalMB);
// The package's bytes fetched in all (the archive and the parts), in MB.
double TotalMB();
// The EventValue of the first report named id.
Json::Value ValuesOf(const std::string& id);
long long BodyBytes(const std::vector<Fetch>& fetches);
// The first byte a ranged request asked for; -1 without a range.
long long RangeStart(const Fetch& f);
// The package's parts, and the archive too when asked, laid into the folder before Install.
void CopyFromPackage(const std::wstring& folder, bool archiveToo);
// What differs from the paused look (Continue shown and enabled; Pause, Install and Play hidden;
// no pop-up) now; "" when the window looks paused.
std::string UnlikePaused(const Installer& in);
// How often the product's trace says that a worker ("download worker", "part-list worker") ended.
int WorkerEnds(const Installer& in, const std::string& worker);

class Install : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The DL_Error reports' errortypes, each error its own code (those reported together arrive
  // in either order).
  void ExpectErrorTypes(const std::vector<std::string>& expected);
  // A row of a table of installs in one test starts afresh: the shared state cleared, the events
  // of the last row's product left behind, the CDN's log marked, the folder to install into set.
  void StartRow(const std::wstring& installFolder);
  // Starts the product, types the folder and clicks Install, as a person would.
  void StartInstall(Installer& in, const char* setupShot = nullptr);
  void ClickInstall(Installer& in);
  // Starts the product, types the folder text and clicks Install, when the folder dialog should
  // open: gives the dialog, null when none did.
  HWND ClickInstallForTheFolderDialog(Installer& in, const std::wstring& text);
  // Cancels the folder dialog: the set-up view stays; nothing was started, reported or fetched.
  void ExpectCancelledWithoutAStart(Installer& in, HWND dialog);
  // Ready to play: the window, the tree, the uninstall list, the shortcuts, the registry.
  void ExpectInstalled(Installer& in);
  // No fetch reached the other source's endpoints, and each fetched file came in whole once
  // (nothing present before, nothing fetched twice).
  void ExpectFetchedOnceFrom(const std::string& source);
  // Install with the product's workers held at moment (app/WorkflowMoments.h), then Pause once
  // a worker is held there: the window paused, the worker still held.
  void InstallAndPauseAt(Installer& in, const char* moment);
  // The main source slowed down, Install, and the archive partly in: the moment to pause,
  // close or kill.
  void StartSlowInstall(Installer& in);
  // A new run of the product installs into the folder an earlier run left mid-archive: the
  // archive is asked for from where the earlier copy ends, and only the rest comes.
  void InstallAgainResuming();

  std::wstring folder;
  size_t mark = 0;
};

}  // namespace e2e

#define START_INSTALL(in, ...)     \
  StartInstall(in, ##__VA_ARGS__); \
  if (HasFatalFailure()) return

#define INSTALL_AND_PAUSE_AT(in, moment) \
  InstallAndPauseAt(in, moment);            \
  if (HasFatalFailure()) return

#define START_SLOW_INSTALL(in) \
  StartSlowInstall(in);        \
  if (HasFatalFailure()) return
