// bench.app: the test product's start-up to its first paint under Wine, and the CPU its idle
// window uses over 30 s (the frame re-renders every 80 ms), as a share of one core.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gui_driver.h"
#include "resource.h"
#include "test_paths.h"
#include "uikit_test_support.h"

namespace {

double Seconds(const LARGE_INTEGER& a, const LARGE_INTEGER& b, const LARGE_INTEGER& f) {
  return static_cast<double>(b.QuadPart - a.QuadPart) / f.QuadPart;
}

// EnumWindows callback. param points at a pair holding the child's process id and a slot for the
// window. A visible window of that process whose title matches is stored in the slot. It returns
// TRUE in every case, so enumeration goes on, and a later match overwrites an earlier one. A title
// longer than 63 characters is cut to fit the buffer and can never match.
BOOL CALLBACK FindMain(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<std::pair<DWORD, HWND>*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  wchar_t text[64] = L"";
  GetWindowTextW(hwnd, text, 64);
  if (pid == found->first && IsWindowVisible(hwnd) && std::wstring(text) == L"LumoraDownloader")
    found->second = hwnd;
  return TRUE;
}

// The process's user and kernel time in seconds, as Linux counts it for its Wine process.
double CpuSeconds(const std::string& marker) {
  // The shell pipeline writes its single summed figure to this file, and the file is then read
  // back through its Windows path.
  std::string out = std::string(std::getenv("RV_BUILD_DIR")) + "/tmp/bench_app.cpu";
  // For each /proc entry, the NUL-separated command line is turned into spaces and searched for
  // the marker. On a match, awk prints stat fields 14 and 15 (user plus kernel clock ticks). A
  // second awk adds the figures of all matches into one number.
  std::string cmd =
      "for p in /proc/[0-9]*; do if tr '\\0' ' ' < $p/cmdline 2>/dev/null | grep -q '" + marker +
      "'; then awk '{print $14+$15}' $p/stat; fi; done | awk '{s+=$1} END {print s}' > '" + out + "'";
  // -1 is the failure signal that main checks after both reads.
  if (uitest::RunNative(cmd) != 0) return -1;
  std::string text = rvtest::ReadFileBytes(rvtest::WinPath(out));
  return atof(text.c_str()) / 100.0;  // clock ticks of 1/100 s
}

}  // namespace

int main() {
  CUiThread::Attach();
  uitest::EnsureGdiplus();
  uitest::Pixels logo = uitest::PngResource(IDB_LOGO);
  // The logo's pixels are compared against the screen, so a logo with any width other than 185
  // ends the run before the product starts.
  if (logo.w != 185) {
    printf("bench.app: the logo resource is missing\n");
    return 1;
  }
  std::wstring dir = rvtest::FreshDir("bench");
  // The copy's file name carries this run's process id, for example "bench_app_4242.exe". This
  // lets the /proc scan in CpuSeconds pick out this run's product.
  std::string marker = "bench_app_" + std::to_string(GetCurrentProcessId()) + ".exe";
  std::wstring exe = dir + L"\\" + std::wstring(marker.begin(), marker.end());
  CopyFileW(rvtest::WinPath(RV_TEST_PRODUCT).c_str(), exe.c_str(), FALSE);

  // tPaint starts at zero, so after the polling loop a zero value means no paint was seen.
  LARGE_INTEGER freq, t0, tWindow = {}, tPaint = {};
  QueryPerformanceFrequency(&freq);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  // The path is quoted because the folder may contain blanks. CreateProcessW needs a writable
  // command-line buffer, which is why &line[0] of a non-const string is passed.
  std::wstring line = L"\"" + exe + L"\"";
  // t0 is taken just before CreateProcessW, so both start-up figures include process creation.
  QueryPerformanceCounter(&t0);
  if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
    printf("bench.app: the test product did not start\n");
    return 1;
  }
  // First paint: the logo's opaque middle is on the screen where the main window draws it.
  std::pair<DWORD, HWND> found(pi.dwProcessId, nullptr);
  HDC screen = GetDC(nullptr);
  // Polls every 2 ms for up to 60 s. The unsigned subtraction keeps the timeout right even if
  // GetTickCount wraps.
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(2)) {
    // Until the window is found, each pass only enumerates windows. The moment it first appears is
    // kept as tWindow.
    if (!found.second) {
      EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&found));
      if (found.second) QueryPerformanceCounter(&tWindow);
      continue;
    }
    RECT r;
    GetWindowRect(found.second, &r);
    int hits = 0;
    // Five points along a diagonal of the logo: (60,70), (72,76), (84,82), (96,88) and (108,94).
    // Each is read from the screen at the window's top-left corner plus 180 and 500.
    for (int k = 0; k < 5; ++k) {
      int x = 60 + 12 * k, y = 70 + 6 * k;
      COLORREF c = GetPixel(screen, r.left + 180 + x, r.top + 500 + y);
      uint32_t want = logo.At(x, y);
      // GetPixel returns 0x00BBGGRR. Here the value is repacked as opaque ARGB, with red in bits
      // 16 to 23, before comparing it with the logo pixel.
      uint32_t got = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      if (uitest::ChannelDiff(got, want) <= 24) ++hits;
    }
    // Only all five matching counts as the first paint. A partly drawn logo keeps the loop
    // polling.
    if (hits == 5) {
      QueryPerformanceCounter(&tPaint);
      break;
    }
  }
  ReleaseDC(nullptr, screen);
  if (!tPaint.QuadPart) {
    printf("bench.app: no first paint within 60 s\n");
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  // Starting the window is a separate cost from idling. The idle sample therefore begins only
  // after this pause.
  Sleep(2000);  // start-up work done: only the frame's timer runs now
  double cpu0 = CpuSeconds(marker);
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  Sleep(30000);
  double cpu1 = CpuSeconds(marker);
  // b is read after the second CPU read, so the wall time covers the whole span between the two
  // samples.
  QueryPerformanceCounter(&b);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);

  double wall = Seconds(a, b, freq);
  printf("bench.app: start-up to the main window shown:  %7.0f ms\n", 1000 * Seconds(t0, tWindow, freq));
  printf("bench.app: start-up to the first paint:        %7.0f ms\n", 1000 * Seconds(t0, tPaint, freq));
  // The start-up times are printed before this check, so they appear even when the CPU figures are
  // missing.
  if (cpu0 < 0 || cpu1 < 0) {
    printf("bench.app: the process's CPU time could not be read\n");
    return 1;
  }
  printf("bench.app: idle window, CPU over %.1f s:        %7.2f s = %.2f %% of one core (goal <= 2 %%)\n",
         wall, cpu1 - cpu0, 100 * (cpu1 - cpu0) / wall);
  return 0;
}
