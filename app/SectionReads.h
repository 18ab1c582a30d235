// The report threads that have yet to read their status section: the finish waits for them
// before the status file goes with its folder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class SectionReads {
 public:
  // Counted by the starter before the thread can run, ended by the thread once it has read.
  void Begin() {
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_count;
  }
  void End() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (--m_count == 0) m_none.notify_all();
  }
  // True once no read is pending; false when ms passed first.
  bool WaitNone(unsigned ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_none.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_count == 0; });
  }

 private:
  std::mutex m_lock;
  std::condition_variable m_none;
  int m_count = 0;
};
