// A program without a CA bundle in its resources trusts no server at all: no system store or
// file of the machine stands in for the embedded bundle.
#include <string>

#include <gtest/gtest.h>

#include "DownTestSupport.h"
#include "HttpsTestSupport.h"
#include "down/RemoteSize.h"

using namespace downtest;

namespace {

TEST_F(HttpsTest, WithoutTheBundleNothingIsTrusted) {
  Serve("trusted.bin", 5000);
  std::string url = HttpsUrl(MirrorPort(), "trusted.bin");
  EXPECT_EQ(0, Down(url + "\r\n"));
  EXPECT_FALSE(TargetExists("trusted.bin"));
  EXPECT_EQ("", Target("trusted.bin.kv!"));
  int stop = 0;
  EXPECT_EQ(-1, GetRemoteSize(url.c_str(), &stop));
}

}  // namespace
