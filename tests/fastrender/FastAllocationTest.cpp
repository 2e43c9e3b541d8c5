// The fast pass allocates nothing inside a band: every operator new and every
// malloc of the program is counted while a band renders with all options on,
// in both qualities; the per-frame data is made before. A second frame of the
// same size, prepared in bands too, allocates nothing at all.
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
    ASSERT_TRUE(rig.PrepareFast(s));
    const int32_t prepared = Allocations.load();
    const int32_t result = RenderBandFast(rig.With(s), 0, rig.Image.Height - 1);
    const int32_t rendered = Allocations.load();
    ReleaseFastFrame(rig.Fast);
    CountingOn.store(0);
    FreeFastFramePlanes(rig.Fast); // the next quality makes its planes afresh
    EXPECT_EQ(result, 1);
    EXPECT_GT(prepared, 0) << "the counter sees the per-frame data";
    EXPECT_EQ(rendered, prepared) << "quality " << mode;
    EXPECT_NE(rig.HostPixels, rig.SnapshotPixels);
  }
}

TEST(FastRenderAllocation, AFrameOfTheSameSizeAllocatesNothing) {
  RenderRig rig(ShapesFixture(), ChannelOrders[0]);
  const RenderSettings s = EveryOptionSettings(0);
  const std::vector<uint8_t> source = rig.SnapshotPixels;
  auto direct = [](void *, BandWorkerFunction worker, int32_t first, int32_t last, void *data) {
    return worker(0, first, last, data);
  };
  const PreparationRunner runner{direct, nullptr, 4, 0, 1};
  rig.Redraws.reserve(64);
  for (int32_t frame = 0; frame < 3; ++frame) {
    rig.HostPixels = rig.SnapshotPixels;
    CountingOn.store(1);
    Allocations.store(0);
    ASSERT_TRUE(rig.PrepareFast(s, source.data(), &runner));
    EXPECT_EQ(RenderBandFast(rig.With(s), 0, rig.Image.Height - 1), 1);
    ReleaseFastFrame(rig.Fast);
    CountingOn.store(0);
    if (frame == 0)
      EXPECT_GT(Allocations.load(), 0) << "the counter sees the first frame's planes";
    else
      EXPECT_EQ(Allocations.load(), 0) << "frame " << frame;
  }
  FreeFastFramePlanes(rig.Fast);
}

} // namespace
