// Frames of one size allocate nothing of the filter's own: every operator new
// and malloc of the process is counted while an instance lights frames, and
// only what the fast pass derives per frame may be allocated. The counter is
// the one of tests/common/CountingAllocator.h.
#include "tests/common/CountingAllocator.h"
#include "tests/frei0r/Frei0rTestSupport.h"

#include "frei0r/FilterInstance.h"
#include "platform/host/StraightAlpha.h"
#include "render/FastRenderPass.h"

namespace {

using namespace allocationcount;
using namespace frei0rtest;

// What PrepareFastFrame allocates for these settings on this frame.
int32_t FastPassAllocations(const RgbaImage &frame, const RenderSettings &settings) {
  std::vector<uint8_t> snapshot(frame.Pixels.size());
  standin::StraightToHost(frame.Pixels.data(), snapshot.data(), snapshot.size() / 4,
                          standin::ChannelOrder{0, 1, 2, 3});
  SourceSnapshot = {frame.Width, frame.Height, 0, snapshot.data()};
  Allocations.store(0);
  CountingOn.store(1);
  PrepareFastFrame(3, settings);
  CountingOn.store(0);
  ReleaseFastFrame();
  SourceSnapshot.Pixels = nullptr;
  return Allocations.load();
}

TEST(Frei0rAllocation, FramesOfOneSizeAllocateOnlyTheFastPassData) {
  const RgbaImage frame = Sprite(96, 64, 40, 26);
  const std::vector<std::vector<Param>> rows = {
      {Number(P_Lighted, 1), Number(P_Shaded, 1), Number(P_Fade, 1), Number(P_Haze, 1),
       Number(P_Rays, 1), Number(P_HighQuality, 1), Number(P_Processors, 0)},
      {Number(P_Fade, 1), Number(P_Processors, 3)},
  };
  for (const std::vector<Param> &params : rows) {
    solvanefrei0r::FilterInstance *instance = solvanefrei0r::CreateInstance(96, 64);
    ASSERT_NE(instance, nullptr);
    for (const Param &p : params)
      solvanefrei0r::SetParameter(*instance, p.Index, &p.Value);
    RgbaImage out = frame;
    auto update = [&](double time) {
      solvanefrei0r::UpdateFrame(*instance, time,
                                 reinterpret_cast<const uint32_t *>(frame.Pixels.data()),
                                 reinterpret_cast<uint32_t *>(out.Pixels.data()));
    };
    update(0.0); // the pool's threads and the settings are made once
    Allocations.store(0);
    CountingOn.store(1);
    for (int k = 1; k <= 3; ++k)
      update(k);
    CountingOn.store(0);
    const int32_t frames = Allocations.load();
    const int32_t fast = FastPassAllocations(frame, instance->Derived);
    EXPECT_EQ(frames, 3 * fast);
    // Shadow rays and edge probes read derived data; Fade alone reads none.
    EXPECT_EQ(fast > 0, &params == &rows[0]) << "the counter sees the fast pass's data";
    EXPECT_NE(FirstDifference(out, frame), "");
    delete instance;
  }
}

} // namespace
