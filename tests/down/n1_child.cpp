// A program of its own that runs one segmented download and prints its progress, so that a
// test can end the process mid-way:  n1_child <file with the mirror list> <folder>
// Prints "progress <done> <total>" for every sample and "result <n>" at the end.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "N1TestSupport.h"
#include "down/DownApi.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

namespace {

void Print(const downtest::ProgressMessage& m, void*) {
  printf("progress %lld %lld\n", m.progress.llDone, m.progress.llTotal);
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string list = rvtest::ReadFileBytes(StringToWString(argv[1]));
  downtest::ProgressWindow window;
  window.OnMessage(Print, nullptr);
  int result = NN_Down_n1(list.c_str(), argv[2], window.hwnd(), 1, 100);
  printf("result %d\n", result);
  fflush(stdout);
  return 0;
}
