// Turning the engine's progress samples into percentage, amount, speed and time left. UI thread
// only (the window's RefreshProgress).
#include "app/DownloadProgress.h"

#include <cwchar>
#include <string>

namespace {

const DWORD kFreshMs = 5000;
const double kMiB = 1048576.0;

// Truncation to an unsigned value; what is not a positive number gives 0.
unsigned Whole(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 4294967295u;
  return static_cast<unsigned>(value);
}

std::wstring Format(const wchar_t* format, double a, double b = 0) {
  wchar_t text[128];
  std::swprintf(text, 128, format, a, b);
  return text;
}

std::wstring FormatTime(unsigned minutes, unsigned seconds) {
  wchar_t text[64];
  std::swprintf(text, 64, L"预计时间: 00:%.2u:%.2u", minutes, seconds);
  return text;
}

// The file a sample belongs to: the last part of its URL, else of its final path.
std::string SampleFileName(const CurlTask& task) {
  std::string url = task.szRequestUrl;
  size_t slash = url.rfind('/');
  std::string name = slash == std::string::npos ? url : url.substr(slash + 1);
  if (name.empty() && task.pszFinalPath) {
    std::string path = task.pszFinalPath;
    size_t back = path.find_last_of("\\/");
    name = back == std::string::npos ? path : path.substr(back + 1);
  }
  if (name.empty()) name = "#" + std::to_string(task.nType);
  return name;
}

}  // namespace

DownloadProgress::DownloadProgress(DWORD constructionTick)
    : m_dwArchiveTick(constructionTick),
      m_milestones({{1, false}, {5, false}, {10, false}, {30, false}, {70, false}, {100, true}}) {
  for (DWORD& tick : m_dwSlotTick) tick = constructionTick;
}

void DownloadProgress::SetTotalMB(double totalMB) { m_dTotalMB = totalMB; }

void DownloadProgress::SetPresent(const std::string& name, double bytes) {
  if (bytes > 0)
    m_dSlotPresent[name] = bytes;
  else
    m_dSlotPresent.erase(name);
}

void DownloadProgress::SetPausePosition(int position) { m_nBarPos = position; }

// The engine's speed when it measured one; before a transfer's first speed period has ended it
// sends 0, which is no stall while the file grows: the growth since the anchor gives the speed
// then. A file that did not grow, a transfer's first sample and a measured speed move the anchor.
double DownloadProgress::SampleSpeed(const CurlTask& task, const std::string& name, DWORD now) {
  double bytes = static_cast<double>(task.llCurrent);
  auto anchor = m_anchors.find(name);
  bool starting = task.llCurrent == task.llResumeFrom;
  if (task.dSpeed == 0 && !starting && anchor != m_anchors.end() && bytes > anchor->second.bytes &&
      now != anchor->second.tick) {
    return (bytes - anchor->second.bytes) / static_cast<double>(now - anchor->second.tick);
  }
  m_anchors[name] = SpeedAnchor{now, bytes};
  return task.dSpeed;
}

void DownloadProgress::File(const CurlTask& task, DWORD now) {
  int type = task.nType;
  if (type < 1 || type >= kProgressSlots) return;
  std::string name = SampleFileName(task);
  // A restarted transfer that reports 0 leaves its file's count as it was.
  if (task.llCurrent != 0) m_dSlotBytes[name] = static_cast<double>(task.llCurrent);
  double speed = SampleSpeed(task, name, now);
  if (type == 1) {
    m_dArchiveSpeed = speed;
    m_dwArchiveTick = now;
  } else {
    m_dSlotSpeed[type] = speed;
    m_dwSlotTick[type] = now;
  }
}

double DownloadProgress::DoneBytes() const {
  double done = 0;
  for (const auto& file : m_dSlotBytes) {
    auto present = m_dSlotPresent.find(file.first);
    done += (present != m_dSlotPresent.end() && present->second > file.second) ? present->second : file.second;
  }
  for (const auto& file : m_dSlotPresent)
    if (!m_dSlotBytes.count(file.first)) done += file.second;
  return done;
}

void DownloadProgress::ComputeSpeed(DWORD now, bool archiveBusy) {
  if (!archiveBusy || now - m_dwArchiveTick > kFreshMs) m_dArchiveSpeed = 0;
  m_dSpeedKBs = m_dArchiveSpeed;
  for (int i = 0; i < kProgressSlots; ++i) {
    if (now - m_dwSlotTick[i] > kFreshMs) m_dSlotSpeed[i] = 0;
    m_dSpeedKBs += m_dSlotSpeed[i];
  }
}

ProgressView DownloadProgress::Refresh(const CurlTask* task, DWORD now, bool archiveBusy) {
  ProgressView view;
  if (task) File(*task, now);
  if (!(m_dTotalMB > 0)) return view;  // no total yet: no percentage to show

  m_dDoneMB = DoneBytes() / kMiB;
  if (m_dDoneMB > m_dTotalMB) m_dDoneMB = m_dTotalMB;
  m_nPercent = static_cast<int>(m_dDoneMB / m_dTotalMB * 100);
  ComputeSpeed(now, archiveBusy);

  // The current sum enters the average one refresh later.
  m_dAvgSpeed = (m_dLastSpeed + Whole(m_dAvgSpeed)) * 0.5;
  unsigned average = Whole(m_dAvgSpeed);
  m_dSecondsLeft = average ? (m_dTotalMB - m_dDoneMB) * 1024 / average : 0;
  unsigned left = Whole(m_dSecondsLeft);
  unsigned minutes = left / 60, seconds = left % 60;

  view.shown = true;
  if (m_nPercent >= 99) m_nPercent = 100;
  view.status = m_nPercent == 100 ? L"下载完成" : L"下载中...";

  if (m_dSpeedKBs >= 1024) {
    view.speedChanged = true;
    view.speedText = Format(L"速度: %.1f MB/S", m_dSpeedKBs / 1024);
    m_nZeroSpeedCount = 0;
  } else if (m_dSpeedKBs != 0) {
    view.speedChanged = true;
    view.speedText = Format(L"速度: %.2f KB/S", m_dSpeedKBs);
    m_nZeroSpeedCount = 0;
  } else if (m_nZeroSpeedCount < 2) {
    ++m_nZeroSpeedCount;  // a stall shows only on its third sample
  } else {
    m_nZeroSpeedCount = 0;
    view.speedChanged = true;
    view.speedText = Format(L"速度: %.2f KB/S", 0);
  }
  if (m_dSpeedKBs < 0 && m_nPercent < 99) {
    view.speedChanged = true;
    view.speedText = Format(L"速度: %.2f KB/S", 0);
    view.status = L"网络错误";
  }

  view.timeLeftText = (minutes > 30 || seconds == 0) ? L"--:--:--" : FormatTime(minutes, seconds);
  view.amountText = Format(L"下载量: %.1fMB/%.1fMB", m_dDoneMB, m_dTotalMB);
  if (m_nBarPos != 0 || m_nPercent > 0) view.barPos = m_nBarPos > m_nPercent ? m_nBarPos : m_nPercent;
  m_dLastSpeed = m_dSpeedKBs;

  view.percent = m_nPercent;
  view.doneMB = m_dDoneMB;
  view.totalMB = m_dTotalMB;
  view.enableHidden[0] = m_nPercent >= 10;
  view.enableHidden[1] = m_nPercent >= 30;
  view.enableHidden[2] = m_nPercent >= 70;
  view.enableHidden[3] = m_nPercent == 100;
  view.hideTimeLeft = m_nPercent == 100;
  view.milestones = m_milestones.Pass(m_nPercent);
  return view;
}
