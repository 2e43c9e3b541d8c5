// The frame memory (the snapshot's block and the fast pass's planes), seen
// from the heap through the host kit: kept from one frame to the next while a
// sequence runs or the panel is open, given back when the sequence finishes,
// the panel closes, the plug-in closes, and after a frame rendered outside
// both. Its own program: it counts the bytes the whole process holds.
#include "tests/common/LiveHeapBytes.h"

#include "base/PluginState.h"
#include "platform/toolbox/ToolboxUser.h"
#include "plugin/RenderDriver.h"
#include "settings/RenderSettings.h"
#include "tests/common/LinkedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int32_t Width = 1024, Height = 768;
// The snapshot alone; the planes of these settings come on top.
constexpr int64_t SnapshotBytes = int64_t{Width} * Height * 4;
// What the host, the toolbox and the journal may hold besides, at most.
constexpr int64_t Slack = 512 * 1024;

struct FrameMemory : ::testing::Test {
  hostkit::HostSession Host{LinkedPluginEntryPoints()};

  void SetUp() override {
    TBUReset();
    PanelDialog = nullptr;
    Settings = RenderSettings{};
    SequenceFrames = 1.0;
    hostkit::HostImage image = hostkit::HostImage::Filled(Width, Height, 0);
    // A disc of opaque pixels on transparency: every plane has work to do.
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) {
        const int32_t dx = x - Width / 3, dy = y - Height / 2;
        const uint8_t alpha = dx * dx + dy * dy < 200 * 200 ? 255 : 0;
        const uint32_t packed = Host.PackRgba(alpha, alpha, alpha, alpha);
        std::memcpy(image.PixelAt(x, y), &packed, 4);
      }
    Host.SetImage(std::move(image));
    Host.SetHostVersion(6, 0);
    Host.SetProcessorCount(4);
    ProcessorCount = 4;
    // The host's own logs grow with every row: kept out of the count.
    Host.SetRecording(false);
    ASSERT_EQ(Host.Open(), 1);
  }
  void TearDown() override {
    if (Host.Panel() != nullptr) Host.UserClosePanel(0);
    Host.Close();
    TBUReset();
  }
  void EveryOption() {
    Settings.Lighten = Settings.Darken = Settings.Glow = Settings.DistanceFade = 1;
    Settings.Rays = 1;
    Settings.SampleSize = 3;
    Settings.Falloff = 600;
    Settings.LightX = Width / 2;
    Settings.LightY = Height / 2;
  }
  static int64_t Held() { return liveheap::Bytes.load(); }
};

TEST_F(FrameMemory, TheCountSeesABlockComeAndGo) {
  const int64_t before = Held();
  void *volatile block = std::malloc(1 << 20);
  EXPECT_GE(Held() - before, 1 << 20);
  std::free(block);
  EXPECT_LT(Held() - before, 1024);
}

// The user tries settings out with the panel open: the memory stays from one
// Apply to the next, and goes when the panel closes.
TEST_F(FrameMemory, KeptWhileThePanelIsOpenAndGivenBackWhenItCloses) {
  ASSERT_EQ(Host.Parameters(), 1);
  EveryOption();
  const int64_t base = Held();
  ASSERT_EQ(Host.Work(), 1);
  const int64_t afterOne = Held();
  EXPECT_GE(afterOne - base, SnapshotBytes) << "kept for the next frame";
  ASSERT_EQ(Host.Work(), 1);
  EXPECT_LE(Held(), afterOne + Slack) << "the second frame reuses the first one's";
  ASSERT_EQ(Host.UserClosePanel(0), 1);
  EXPECT_LT(Held() - base, Slack) << "given back with the panel";
}

// Between the frames of a sequence the memory stays, whether the panel is
// open or not; the sequence's end gives it back.
TEST_F(FrameMemory, KeptBetweenTheFramesOfASequenceAndGivenBackAtItsEnd) {
  for (bool panel : {true, false}) {
    if (panel) {
      ASSERT_EQ(Host.Parameters(), 1);
    }
    EveryOption();
    const int64_t base = Held();
    ASSERT_EQ(Host.SequenceStart(3), 1);
    int64_t afterFirst = 0;
    for (int32_t frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(Host.Start(frame / 3.0), 1);
      ASSERT_EQ(Host.Work(), 1);
      Host.Finish();
      if (frame == 0) afterFirst = Held();
      EXPECT_GE(Held() - base, SnapshotBytes) << "frame " << frame << (panel ? " panel" : "");
      EXPECT_LE(Held(), afterFirst + Slack) << "frame " << frame;
    }
    Host.SequenceFinish();
    EXPECT_LT(Held() - base, Slack) << (panel ? "with the panel open" : "without a panel");
    if (panel) {
      ASSERT_EQ(Host.UserClosePanel(0), 1);
    }
  }
}

// A frame outside a sequence with no panel to try settings in: nothing is
// kept after it. And the plug-in's closing gives back what a sequence left.
TEST_F(FrameMemory, GivenBackAfterALoneFrameAndAtTheClose) {
  EveryOption();
  const int64_t base = Held();
  ASSERT_EQ(Host.Work(), 1);
  EXPECT_LT(Held() - base, Slack) << "a lone frame";
  ASSERT_EQ(Host.SequenceStart(2), 1);
  ASSERT_EQ(Host.Work(), 1);
  EXPECT_GE(Held() - base, SnapshotBytes);
  ASSERT_EQ(Host.Close(), 1);
  EXPECT_LT(Held() - base, Slack) << "PI_Close";
  ASSERT_EQ(Host.Open(), 1);
}

} // namespace
