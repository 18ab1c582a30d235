// FolderWatch: ReadDirectoryChangesW on a thread of its own, asked again after each batch.
#include "folder_watch.h"

#include <vector>

namespace rvtest {

FolderWatch::FolderWatch(const std::wstring& folder, bool subtree) {
  // Backup semantics are what allow a folder to be opened as a handle. The overlapped flag lets
  // Run wait on the request and the stop event together. If the open fails, no thread starts and
  // Watching stays false.
  m_dir = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (m_dir == INVALID_HANDLE_VALUE) return;
  // Both events are manual-reset, so once set they stay set for every waiter.
  m_armed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  m_thread = std::thread(&FolderWatch::Run, this, subtree);
  // Waits at most 10 seconds for Run's first request, or for its failure, before returning.
  WaitForSingleObject(m_armed, 10000);
}

FolderWatch::~FolderWatch() {
  if (m_thread.joinable()) {
    // The thread is stopped and joined before the handles it uses are closed.
    SetEvent(m_stop);
    m_thread.join();
  }
  if (m_dir != INVALID_HANDLE_VALUE) CloseHandle(m_dir);
  if (m_armed) CloseHandle(m_armed);
  if (m_stop) CloseHandle(m_stop);
}

std::set<std::wstring> FolderWatch::Added() {
  Sleep(200);  // notifications of what was just done are delivered a moment later
  std::lock_guard<std::mutex> lock(m_lock);
  return m_added;
}

void FolderWatch::Run(bool subtree) {
  // 16384 DWORDs give 65536 bytes of notifications per batch.
  std::vector<DWORD> buffer(16384);  // DWORD-aligned, as the notifications must be
  OVERLAPPED ov = {};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
  for (;;) {
    ResetEvent(ov.hEvent);
    m_watching = ReadDirectoryChangesW(m_dir, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(DWORD)),
                                       subtree, filter, nullptr, &ov, nullptr) != FALSE;
    if (!m_watching) break;
    SetEvent(m_armed);
    HANDLE waits[] = {ov.hEvent, m_stop};
    // Anything but the completion event means stop. The pending request is cancelled and its end
    // awaited, because the system writes into buffer and ov until the request completes.
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
      CancelIo(m_dir);
      DWORD ignored = 0;
      GetOverlappedResult(m_dir, &ov, &ignored, TRUE);
      break;
    }
    DWORD got = 0;
    if (!GetOverlappedResult(m_dir, &ov, &got, FALSE)) {
      m_watching = false;
      break;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
    // A completion of zero bytes adds nothing. Entries are chained by NextEntryOffset, with 0 on
    // the last one. FileNameLength counts bytes, and the name has no terminating NUL.
    for (DWORD offset = 0; got;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at + offset);
      if (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME)
        m_added.insert(std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t)));
      if (!info->NextEntryOffset) break;
      offset += info->NextEntryOffset;
    }
  }
  SetEvent(m_armed);  // a folder that cannot be watched does not keep the constructor waiting
  CloseHandle(ov.hEvent);
}

}  // namespace rvtest
