// The render pass allocates nothing: every operator new and every malloc of
// the program is counted while a band renders with all options on, in both
// qualities. The counter is the one of tests/common/CountingAllocator.h.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/common/CountingAllocator.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace allocationcount;
using namespace rendertest;

TEST(RenderAllocation, CountingSeesAnAllocation) {
  CountingOn.store(1);
  Allocations.store(0);
  // Volatile, so that neither allocation can be optimised away.
  int32_t *volatile probe = new int32_t(7);
  void *volatile block = std::malloc(16);
  CountingOn.store(0);
  EXPECT_EQ(Allocations.load(), 2);
  std::free(block);
  delete probe;
}

TEST(RenderAllocation, ABandAllocatesNothing) {
  RenderRig rig(ShapesFixture(), ChannelOrders[1]);
  for (int32_t mode : {0, 1}) {
    RenderSettings s = EveryOptionSettings(mode);
    rig.HostPixels = rig.SnapshotPixels;
    rig.Redraws.reserve(64);
    CountingOn.store(1);
    Allocations.store(0);
    const int32_t result = RenderBand(rig.With(s), 0, rig.Image.Height - 1);
    CountingOn.store(0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Allocations.load(), 0) << "quality " << mode;
    EXPECT_NE(rig.HostPixels, rig.SnapshotPixels);
  }
}

} // namespace
