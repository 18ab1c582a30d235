// Listing and unlisting of running downloads, and the folder copy of an exported call.
#include "down/DownList.h"

#include <algorithm>
#include <cstring>

#include "down/DownGlobals.h"

void ListDownload(CDownBase* download) {
  EnterCriticalSection(&g_csDownList);
  g_DownList.push_back(download);
  LeaveCriticalSection(&g_csDownList);
}

int UnlistDownload(CDownBase* download) {
  EnterCriticalSection(&g_csDownList);
  int stop = ReadStopFlag(&download->m_nStop);
  auto it = std::find(g_DownList.begin(), g_DownList.end(), download);
  if (it != g_DownList.end()) g_DownList.erase(it);
  LeaveCriticalSection(&g_csDownList);
  return stop;
}

bool CopyDownFolder(const char* szPath, char (&folder)[260]) {
  folder[0] = '\0';
  if (!szPath) return true;  // the object reports a missing folder itself
  size_t n = strlen(szPath);
  bool hasSlash = n > 0 && (szPath[n - 1] == '\\' || szPath[n - 1] == '/');
  if (n + (hasSlash ? 0 : 1) >= sizeof folder) return false;
  memcpy(folder, szPath, n + 1);
  return true;
}
