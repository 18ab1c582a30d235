// The download progress display's state and arithmetic: samples filed per file and per transfer,
// totals, speed, smoothed average, time left, the texts and the milestones. The window's
// RefreshProgress files a sample here (Refresh) and draws the view (ShowProgress).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "app/Milestones.h"
#include "down/CurlTask.h"

// What one refresh shows.
struct ProgressView {
  bool shown = false;  // false while the total is unknown: nothing is drawn
  int percent = 0;     // 0 to 100
  double doneMB = 0.0;
  double totalMB = 0.0;
  std::wstring status;       // "下载中...", "下载完成" or "网络错误"
  bool speedChanged = false; // the speed label takes speedText; else it keeps its text
  std::wstring speedText;
  std::wstring timeLeftText;
  std::wstring amountText;
  int barPos = -1;                        // the download bar's new position, -1 to leave it
  bool enableHidden[4] = {};              // buttons 1021 to 1024 are enabled by this refresh
  bool hideTimeLeft = false;              // at 100 percent
  std::vector<int> milestones;            // "DL_Downloaded" thresholds reached first now, in order
};

// Transfer types of the engine index the speed slots; the archive is type 1.
const int kProgressSlots = 200;

class DownloadProgress {
 public:
  // Slots never sampled carry the tick of construction and a speed of 0.
  explicit DownloadProgress(DWORD constructionTick);

  void SetTotalMB(double totalMB);
  // A file found complete before its transfer (name as listed, e.g. "lumora.7z", which is also
  // the last part of its URL, by which samples are filed): its bytes count as done, once, also
  // if it is transferred again. 0 withdraws it (the file failed a check and is fetched again).
  void SetPresent(const std::string& name, double bytes);
  // The bar position saved by a pause (0: none); the bar never shows less.
  void SetPausePosition(int position);

  // Files one sample (null: nothing filed) at time now and computes the display.
  // archiveBusy: the archive's transfer runs, so its speed counts.
  ProgressView Refresh(const CurlTask* task, DWORD now, bool archiveBusy);

  int Percent() const { return m_nPercent; }
  double DoneMB() const { return m_dDoneMB; }
  double TotalMB() const { return m_dTotalMB; }
  double AverageSpeed() const { return m_dAvgSpeed; }  // KB/s, for the status file and reports

 private:
  void File(const CurlTask& task, DWORD now);
  double SampleSpeed(const CurlTask& task, const std::string& name, DWORD now);
  double DoneBytes() const;
  void ComputeSpeed(DWORD now, bool archiveBusy);

  double m_dTotalMB = 0.0;
  double m_dDoneMB = 0.0;
  int m_nPercent = 0;
  // Bytes per file, by its name: each file counts once, whether present or transferred, whatever
  // transfer type it had in which attempt. m_dSlotBytes holds what the transfers reported (the
  // archive's m_dArchiveBytes is its entry "lumora.7z"), m_dSlotPresent the files found complete
  // before their transfer (the archive's m_dArchivePresent likewise).
  std::map<std::string, double> m_dSlotBytes;
  std::map<std::string, double> m_dSlotPresent;
  // Where each file's own speed measure starts: the byte count and tick of a sample. A transfer
  // reports no speed (0) until its first speed period has passed; meanwhile its growth since
  // this point tells the speed.
  struct SpeedAnchor {
    DWORD tick;
    double bytes;
  };
  std::map<std::string, SpeedAnchor> m_anchors;
  double m_dArchiveSpeed = 0.0;
  DWORD m_dwArchiveTick;
  double m_dSlotSpeed[kProgressSlots] = {};
  DWORD m_dwSlotTick[kProgressSlots];
  double m_dSpeedKBs = 0.0;
  double m_dLastSpeed = 0.0;  // m_dSpeedKBs of the refresh before
  double m_dAvgSpeed = 0.0;
  double m_dSecondsLeft = 0.0;  // 0 while the average gives no estimate
  int m_nZeroSpeedCount = 0;
  int m_nBarPos = 0;
  Milestones m_milestones;
};
