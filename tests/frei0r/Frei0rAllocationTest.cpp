// Frames of one size allocate nothing: every operator new and malloc of the
// process is counted while an instance lights frames after its first; the
// fast pass keeps what it derives while the size stays. The counter is the
// one of tests/common/CountingAllocator.h.
#include "tests/common/CountingAllocator.h"
#include "tests/frei0r/Frei0rTestSupport.h"

#include "frei0r/FilterInstance.h"

namespace {

using namespace allocationcount;
using namespace frei0rtest;

TEST(Frei0rAllocation, FramesOfOneSizeAllocateNothing) {
  const hostkit::RgbaImage frame = Sprite(96, 64, 40, 26);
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
    hostkit::RgbaImage out = frame;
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
    EXPECT_EQ(Allocations.load(), 0);
    EXPECT_NE(FirstDifference(out, frame), "");
    delete instance;
  }
}

} // namespace
