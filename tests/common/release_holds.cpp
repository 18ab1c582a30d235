// Linked into every test program: the folders a test held (helpers/FolderHold.h: the installer's
// walks hold every level until the process ends) are let go when the test ends, so that the next
// test can remove and remake its scratch folders.
#include <gtest/gtest.h>

#include "helpers/FolderHold.h"

namespace {

class ReleaseHolds : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { ReleaseHeldFolders(); }
};

const bool g_registered = (testing::UnitTest::GetInstance()->listeners().Append(new ReleaseHolds), true);

}  // namespace
