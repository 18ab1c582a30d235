// The default install folder: the drive with the most free space, and free space by path.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <vector>

#include "framework/String.h"

// The default install folder shown in the install-folder field (set once at start-up).
extern wchar_t g_szDefaultInstallPath[260];

// What the system says of one drive root, for the choice of the best drive.
struct DriveFacts {
  CString root;                   // "D:\\"
  UINT type = DRIVE_UNKNOWN;      // GetDriveTypeW
  bool queried = false;           // GetDiskFreeSpaceExW succeeded
  ULARGE_INTEGER freeBytes = {};  // free bytes of the whole volume
};

// Every root of GetLogicalDriveStringsW with its type and free space, in list order.
std::vector<DriveFacts> CollectDriveFacts();
// The root of the fixed drive with the most whole free gigabytes (the first on ties); "" when no
// fixed drive has at least 1 GB free.
CString PickBestDriveFrom(const std::vector<DriveFacts>& drives);
CString PickBestDrive();
// The path up to and including its first backslash; "" for a path without one.
CString DrivePrefix(const CString& path);
// Free gigabytes (truncated) of the volume holding path; 0 when it cannot be queried.
unsigned long long GetDriveFreeGB(const wchar_t* path);
// Free bytes of the volume holding path; false when it cannot be queried.
bool GetDriveFreeBytes(const wchar_t* path, unsigned long long* bytes);
// The text of the free-space label for the drive of path.
CString FreeSpaceText(const CString& path);
