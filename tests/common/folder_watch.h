// What a program creates in a folder while a test watches it: every name added, even one that
// was deleted again right after (a temporary copy, say).
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace rvtest {

class FolderWatch {
public:
  // Watching starts before the constructor returns; with subtree, the folder's subfolders too.
  explicit FolderWatch(const std::wstring& folder, bool subtree = false);
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  // Whether the folder is being watched (it could be opened and the system takes the request).
  bool Watching() const { return m_watching; }
  // The names (relative to the folder) added or renamed into it so far.
  std::set<std::wstring> Added();

private:
  void Run(bool subtree);

  HANDLE m_dir = INVALID_HANDLE_VALUE;
  std::atomic<bool> m_watching{false};
  HANDLE m_armed = nullptr, m_stop = nullptr;
  std::mutex m_lock;
  std::set<std::wstring> m_added;
  std::thread m_thread;
};

}  // namespace rvtest
