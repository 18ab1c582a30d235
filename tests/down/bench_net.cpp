// Benchmark program: one NN_Down_n1 call under Wine, from the mirrors the launcher names
// (RV_BENCH_URLS, "|"-separated) of the file RV_BENCH_FILE into RV_BENCH_OUT; prints seconds and
// bytes for the launcher's table under the name RV_BENCH_NAME.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DownTestSupport.h"
#include "down/DownApi.h"
#include "helpers/StringConv.h"
#include "test_paths.h"

using namespace downtest;

TEST(BenchNet, SegmentedDownload) {
  std::string urls = Env("RV_BENCH_URLS"), out = Env("RV_BENCH_OUT"), name = Env("RV_BENCH_NAME");
  std::string file = Env("RV_BENCH_FILE");
  ASSERT_FALSE(urls.empty() || out.empty() || name.empty() || file.empty())
      << "run through the bench launcher";
  std::string list;
  for (size_t at = 0; at <= urls.size();) {
    size_t bar = urls.find('|', at);
    if (bar == std::string::npos) bar = urls.size();
    list += urls.substr(at, bar - at) + "\r\n";
    at = bar + 1;
  }
  std::string folder = WStringToString(rvtest::WinPath(out));
  Stopwatch watch;
  int result = NN_Down_n1(list.c_str(), folder.c_str(), nullptr, 1, 500);
  double seconds = watch.Ms() / 1000.0;
  ASSERT_EQ(1, result);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExA((folder + "\\" + file).c_str(), GetFileExInfoStandard, &data));
  long long bytes = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  printf("BENCH %s %.3f %lld\n", name.c_str(), seconds, bytes);
}
