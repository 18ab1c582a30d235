// Configuration from the embedded INI (read in memory) and the default install folder: UI thread
// (start-up); the drive queries from any thread.
#include "app/Config.h"

#include <cstdio>
#include <cwchar>

#include "app/IniText.h"
#include "app/MainDlg.h"
#include "helpers/Resources.h"
#include "resource.h"

wchar_t g_szDefaultInstallPath[260] = L"";

namespace {

// Whole gigabytes as the free-space figures are made: megabytes in 32 bits, then / 1024.
unsigned long long GigabytesOf(ULARGE_INTEGER bytes) {
  DWORD mb = (bytes.HighPart << 12) + (bytes.LowPart >> 20);
  return static_cast<unsigned long long>(mb / 1024.0);
}

// One value into a 1024-character member. False when the value is empty (and required) or does
// not fit: a cut value would point the program somewhere else.
bool ReadKey(const IniText& ini, const wchar_t* section, const wchar_t* key, const wchar_t* def,
             wchar_t (&value)[1024], bool required) {
  std::wstring read = ini.Get(section, key, def);
  if (read.size() > 1023) {
    value[0] = L'\0';
    return false;
  }
  wmemcpy(value, read.c_str(), read.size() + 1);
  return !required || !read.empty();
}

// The event service's settings sit in the same section as narrow text.
bool ReadNarrowKey(const IniText& ini, const wchar_t* key, std::string* out) {
  wchar_t value[1024] = L"";
  if (!ReadKey(ini, L"config", key, L"", value, false)) return false;
  *out = CString(value).ToAnsi();
  return true;
}

}  // namespace

std::vector<DriveFacts> CollectDriveFacts() {
  std::vector<DriveFacts> drives;
  DWORD need = GetLogicalDriveStringsW(0, nullptr);
  if (!need) return drives;
  std::vector<wchar_t> list(need + 1, L'\0');
  GetLogicalDriveStringsW(need, list.data());
  for (const wchar_t* root = list.data(); *root; root += wcslen(root) + 1) {
    DriveFacts d;
    d.root = root;
    d.type = GetDriveTypeW(root);
    if (d.type == DRIVE_FIXED) d.queried = GetDiskFreeSpaceExW(root, nullptr, nullptr, &d.freeBytes) != FALSE;
    drives.push_back(d);
  }
  return drives;
}

CString PickBestDriveFrom(const std::vector<DriveFacts>& drives) {
  CString best;
  unsigned long long bestGb = 0;
  for (const DriveFacts& d : drives) {
    if (d.type != DRIVE_FIXED || !d.queried) continue;
    unsigned long long gb = GigabytesOf(d.freeBytes);
    if (gb > bestGb) {
      bestGb = gb;
      best = d.root;
    }
  }
  return best;
}

CString PickBestDrive() { return PickBestDriveFrom(CollectDriveFacts()); }

CString DrivePrefix(const CString& path) {
  int slash = path.Find(L'\\');
  return slash < 0 ? CString() : path.Left(slash + 1);
}

unsigned long long GetDriveFreeGB(const wchar_t* path) {
  CString prefix = DrivePrefix(path ? path : L"");
  ULARGE_INTEGER free = {};
  if (GetDiskFreeSpaceExW(prefix, nullptr, nullptr, &free))
    return static_cast<unsigned long long>(free.QuadPart / 1024.0 / 1024.0 / 1024.0);
  if (GetDiskFreeSpaceExW(prefix, nullptr, nullptr, &free)) return GigabytesOf(free);
  return 0;
}

bool GetDriveFreeBytes(const wchar_t* path, unsigned long long* bytes) {
  ULARGE_INTEGER free = {};
  if (!GetDiskFreeSpaceExW(DrivePrefix(path ? path : L""), nullptr, nullptr, &free)) return false;
  *bytes = free.QuadPart;
  return true;
}

CString FreeSpaceText(const CString& path) {
  CString text;
  text.Format(L"安装需预留15G空间      当前磁盘空间: %u GB.",
              static_cast<unsigned>(GetDriveFreeGB(path)));
  return text;
}

BOOL RavelinDownloaderDlg::LoadConfig() {
  std::vector<char> ini(10240, '\0');
  if (!LoadResourceToBuffer(MAKEINTRESOURCEW(IDR_CONFIG_INI), ini.data(), ini.size(), L"INI"))
    return FALSE;
  return LoadConfigText(ini.data());
}

BOOL RavelinDownloaderDlg::LoadConfigText(const char* iniText) {
  if (!iniText) return FALSE;
  // Read where it lies: a copy written beside the executable (a folder of the user's) could be
  // changed by the user's programs before it is read, and would hold the event secret.
  const IniText file(iniText);

  if (!ReadKey(file, L"config", L"domainurl", L"", m_szDomainUrl, false) ||
      !ReadKey(file, L"config", L"sourceip", L"", m_szSourceIp, false) ||
      !ReadKey(file, L"config", L"domainurlhttp", L"", m_szDomainUrlHttp, false) ||
      !ReadKey(file, L"config", L"sourceiphttp", L"", m_szSourceIpHttp, false))
    return FALSE;
  // The event service before the checks: a broken configuration is still reported.
  if (!ReadNarrowKey(file, L"eventhost", &m_eventService.host) ||
      !ReadNarrowKey(file, L"eventappkey", &m_eventService.appKey) ||
      !ReadNarrowKey(file, L"eventsecret", &m_eventService.secret))
    return FALSE;
  for (const wchar_t* value : {m_szDomainUrl, m_szDomainUrlHttp, m_szSourceIp, m_szSourceIpHttp})
    if (!*value) return FALSE;
  if (!ReadKey(file, L"config", L"installpath", L"", m_szInstallPath, true) ||
      !ReadKey(file, L"config", L"uninstallExe", L"", m_szUninstallExe, true) ||
      !ReadKey(file, L"config", L"uninstallName", L"", m_szUninstallName, true) ||
      !ReadKey(file, L"config", L"downloadedPopAddress", L"", m_szDownloadedPopAddress, false))
    return FALSE;
  wchar_t isNormal[1024] = L"";
  if (!ReadKey(file, L"lnks", L"isnormal", L"0", isNormal, false)) return FALSE;
  m_bIsNormal = _wtoi(isNormal) == 1;
  if (!ReadKey(file, L"lnks", L"autoUpdatelnkname", L"", m_szAutoUpdateLnkName, false) ||
      !ReadKey(file, L"lnks", L"playlnkname", L"", m_szPlayLnkName, false) ||
      !ReadKey(file, L"lnks", L"xlnkname", L"", m_szXLnkName, false) ||
      !ReadKey(file, L"lnks", L"slnkname", L"", m_szSLnkName, false) ||
      !ReadKey(file, L"lnks", L"xlnkurl", L"", m_szXLnkUrl, false) ||
      !ReadKey(file, L"lnks", L"slnkurl", L"", m_szSLnkUrl, false))
    return FALSE;
  return TRUE;
}

bool RavelinDownloaderDlg::GetDefaultInstallPath() {
  CString path = PickBestDrive() + m_szInstallPath;
  wcsncpy(g_szDefaultInstallPath, path, 259);
  g_szDefaultInstallPath[259] = L'\0';
  return false;
}
