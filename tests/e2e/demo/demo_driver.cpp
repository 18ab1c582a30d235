// Runs the test product for the demo and the install benchmark: a copy whose configuration points
// at the local CDN and event service, its window watched from outside and clicked on request.
//
//   demo_driver.exe KEY=VALUE...     configuration keys to replace (domainurl=..., eventhost=...)
//
// Prints one line per change, UTF-8, flushed at once:
//   product PATH            the copy that runs
//   folder TEXT             the install folder the set-up view offers
//   state NAME | TEXT       NAME: setup (Install shown), running (Pause), paused (Continue),
//                           ready (Play); TEXT: the status line, when shown
//   amount TEXT             the download amount line, as it changes
//   popup TEXT              a message box of the product appeared
//   exit CODE               the product ended (the driver ends too)
// Other lines are the product's own diagnostics: under Wine it shares the driver's console.
// Reads commands from standard input, one a line: "install" and "play" click those buttons as
// a person would; "close" ends the product. Without commands it only watches (a person clicks).
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "helpers/StringConv.h"
#include "remote_windows.h"
#include "resource.h"
#include "test_product.h"

using namespace rvdrive;

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

bool Shown(HWND main, int id) { return IsWindowVisible(GetDlgItem(main, id)) != FALSE; }

std::string StateOf(HWND main) {
  std::string name = Shown(main, IDC_PLAY)       ? "ready"
                     : Shown(main, IDC_CONTINUE) ? "paused"
                     : Shown(main, IDC_PAUSE)    ? "running"
                     : Shown(main, IDC_INSTALL)  ? "setup"
                                                 : "busy";
  HWND status = GetDlgItem(main, IDC_STATUS);
  if (IsWindowVisible(status)) name += " | " + WStringToUtf8(TextOf(status));
  return name;
}

// The commands of standard input, handed to the watching loop.
std::atomic<int> g_command{0};
enum { kNone, kInstall, kPlay, kClose };

void ReadCommands() {
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
    std::string word(line);
    word.erase(word.find_last_not_of("\r\n ") + 1);
    int command = word == "install" ? kInstall : word == "play" ? kPlay : word == "close" ? kClose : kNone;
    while (command != kNone && g_command.load() != kNone) Sleep(20);  // one at a time
    g_command = command;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string ini = TestConfig();
  if (ini.empty()) {
    Say("error the test product has no configuration");
    return 1;
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) {
      Say("error not KEY=VALUE: " + arg);
      return 2;
    }
    ini = SetKey(ini, arg.substr(0, eq), arg.c_str() + eq + 1);
  }

  Product product(ini);
  if (!product.Start()) {
    Say("error the product did not start");
    return 1;
  }
  Say("product " + WStringToUtf8(product.m_exe));
  HWND main = product.WaitMainWindow(120000);
  if (!main) {
    Say("error no window within two minutes");
    return 1;
  }
  Say("folder " + WStringToUtf8(TextOf(GetDlgItem(main, IDC_INSTALL_PATH))));
  std::thread(ReadCommands).detach();

  std::string last, lastAmount;
  std::set<HWND> boxes;
  for (;;) {
    DWORD code = product.WaitExit(100);
    if (code != STILL_ACTIVE) {
      Say("exit " + std::to_string(code));
      // The process has ended: nothing is left for the destructor to stop.
      return 0;
    }
    if (!IsWindow(main)) continue;
    std::string now = StateOf(main);
    if (now != last) Say("state " + (last = now));
    HWND amount = GetDlgItem(main, IDC_AMOUNT);
    std::string amountText = IsWindowVisible(amount) ? WStringToUtf8(TextOf(amount)) : "";
    if (amountText != lastAmount && !(lastAmount = amountText).empty()) Say("amount " + amountText);
    for (HWND box : product.Popups()) {
      if (boxes.insert(box).second) Say("popup " + WStringToUtf8(TextOf(box)));
    }
    switch (g_command.exchange(kNone)) {
      case kInstall: Click(main, IDC_INSTALL); break;
      case kPlay: Click(main, IDC_PLAY); break;
      case kClose: TerminateProcess(product.Process(), 0); break;
      default: break;
    }
  }
}
