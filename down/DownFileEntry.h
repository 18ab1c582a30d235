// One target file of a download: its name, folder, mirrors and the parts of the last URL split.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

struct DownFileEntry {
  int nId;                 // taken from g_nFileEntryId
  long long llSize;        // remote size from the size probe
  char szName[260];        // text after the last "/" of the URL
  char szDir[260];         // target folder, ending in a backslash
  char szHost[1024];
  char szUrlPath[1024];
  char szUser[260];
  char szPassword[260];
  char szFinalPath[260];   // szDir + szName
  char szTempPath[260];    // szFinalPath + ".kv!"
  int nPort;
  HANDLE hFile;            // output file of a segmented download
  std::vector<std::string> vecUrls;

  DownFileEntry();
};
