// Window operations made off their window's thread, as the GUI tests see them. In the test
// programs such an operation aborts the program (message_pump.cpp installs that handler); a
// WrongThreadRecorder takes them instead while it lives, for the tests of the check itself.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/ThreadCheck.h"

class WrongThreadRecorder {
public:
  struct Report {
    HWND window;
    std::string operation;
  };
  WrongThreadRecorder() : m_previous(AfxSetWrongThreadHandler(&Record)) { Take(); }
  ~WrongThreadRecorder() { AfxSetWrongThreadHandler(m_previous); }
  WrongThreadRecorder(const WrongThreadRecorder&) = delete;
  WrongThreadRecorder& operator=(const WrongThreadRecorder&) = delete;

  // The reports since the last call, oldest first.
  std::vector<Report> Take() {
    std::lock_guard<std::mutex> hold(Mutex());
    return std::exchange(Reports(), {});
  }

private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<Report>& Reports() {
    static std::vector<Report> r;
    return r;
  }
  static void Record(HWND window, const char* operation) {
    std::lock_guard<std::mutex> hold(Mutex());
    Reports().push_back({window, operation});
  }
  AfxWrongThreadHandler m_previous;
};
