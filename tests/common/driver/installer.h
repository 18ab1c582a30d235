// The test product configured for the test CDN and the event service, driven through its
// window's controls as a person would, with a folder of its own to install into.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "test_cdn.h"
#include "test_product.h"

namespace rvdrive {

// It runs with its workflow trace on (workflow.log in its folder); when the scenario has
// failed, the installer's end prints the trace's last lines and the stacks of its threads.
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

  // The product's workers held at a moment of the workflow (app/WorkflowMoments.h) from now on,
  // until it is released; how often a worker has reached it so far (held or not).
  void Hold(const char* moment) const;
  void Release(const char* moment) const;
  int Reached(const char* moment) const;

  // What the product was doing: the trace's last lines and, while it runs, its threads' stacks.
  std::string Diagnosis() const;

  Product product;
  HWND main = nullptr;
  std::wstring trace;  // the product's workflow trace
  std::wstring hold;   // the folder of the holds (RV_WORKFLOW_HOLD)
};

// A new folder to install into for this test, emptied (its name holds a blank and Chinese);
// outside the product's folder, so that a later run of the product finds what an earlier left.
std::wstring NewInstallFolder();

}  // namespace rvdrive
