// The folder each run makes for itself under the temporary asset folder, and the removal of
// those whose run has ended.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <string>

// A run folder's name: "run<pid>-<start>-<n>", start being when the process started (as
// GetProcessTimes gives it, 16 hex digits) and n telling apart the folders of one run.
std::wstring RunFolderName(DWORD pid, unsigned long long start, unsigned long n);

// A new folder under GetTempAssetFolder() that only administrators can change
// (CreateProtectedFolder): this call created it, so no other program put anything in it, and it
// stays open until the process ends, so that no program can rename it and put another in its
// place. Ends in a backslash; empty when none could be made.
std::wstring MakeFreshAssetFolder();
// Removes the run folders under parent (ending in a backslash) whose run has ended: no process of
// that pid runs, or the one that does started at another time than the run (pids are reused).
// Folders of earlier versions ("run<pid>-<n>") go once no process of their pid runs.
// A folder still held open by its run, one an unelevated program could have made (not owned by
// administrators) and a link are left alone; only the files directly inside are deleted.
void RemoveEndedRunFolders(const std::wstring& parent);
