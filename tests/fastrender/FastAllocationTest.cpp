// The fast pass allocates nothing inside a band: every operator new and every
// malloc of the program is counted while a band renders with all options on,
// in both qualities; the per-frame data is made before and freed after.
// The counter is the one of tests/common/CountingAllocator.h.
#include <gtest/gtest.h>

#include "render/FastRenderPass.h"
#include "render/fast/FastFrameData.h"
#include "tests/common/CountingAllocator.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace allocationcount;
using namespace rendertest;

TEST(FastRenderAllocation, OnlyThePreparationAllocates) {
  RenderRig rig(ShapesFixture(), ChannelOrders[1]);
  for (int32_t mode : {0, 1}) {
    RenderSettings s = EveryOptionSettings(mode);
    rig.HostPixels = rig.SnapshotPixels;
    rig.Redraws.reserve(64);
    CountingOn.store(1);
    Allocations.store(0);
    ASSERT_TRUE(PrepareFastFrame(rig.Record.AlphaIndex, s));
    const int32_t prepared = Allocations.load();
    const int32_t result = RenderBandFast(&rig.Record, &rig.Image, s, 0, rig.Image.Height - 1);
    const int32_t rendered = Allocations.load();
    ReleaseFastFrame();
    CountingOn.store(0);
    EXPECT_EQ(result, 1);
    EXPECT_GT(prepared, 0) << "the counter sees the per-frame data";
    EXPECT_EQ(rendered, prepared) << "quality " << mode;
    EXPECT_NE(rig.HostPixels, rig.SnapshotPixels);
  }
}

} // namespace
