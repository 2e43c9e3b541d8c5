// The studio's host thread without a window: a change while a live render
// runs stops that render through the toolbox's escape and renders again with
// the newer settings; the interface is never the one that waits.
#include "hostkit/png/PngFile.h"
#include "studio/HostSide.h"
#include "studio/HostThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A large frame, so that a render at high quality takes a while.
std::string LargeFrame(const std::string &folder) {
  hostkit::RgbaImage image;
  image.Width = 1280;
  image.Height = 720;
  image.Pixels.assign(size_t(image.Width) * size_t(image.Height) * 4, 0);
  for (int32_t y = 0; y < image.Height; ++y)
    for (int32_t x = 0; x < image.Width; ++x)
      if (std::hypot(x % 320 - 160, y % 240 - 120) < 80) {
        uint8_t *p = &image.Pixels[(size_t(y) * size_t(image.Width) + size_t(x)) * 4];
        p[0] = 220, p[1] = 120, p[2] = 60, p[3] = 255;
      }
  const std::string path = folder + "/large.png";
  std::string error;
  EXPECT_TRUE(hostkit::WritePngFile(path, image, error)) << error;
  return path;
}

template <typename Condition> bool WaitUntil(studio::HostThread &host, Condition condition) {
  const auto until = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < until) {
    if (condition(*host.View())) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// A host thread started on the large frame in a folder of its own, with one
// render thread; the folder goes when the test ends.
class StudioHostThread : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/solvane-studio-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    studio::StudioOptions options;
    options.Images = {LargeFrame(Folder)};
    options.PreferencesPath = Folder + "/studio.ini";
    options.Threads = 1;
    std::string error;
    ASSERT_TRUE(Host.Start(options, error)) << error;
  }
  void TearDown() override {
    if (!Folder.empty()) fs::remove_all(Folder);
  }

  std::string Folder;
  studio::HostThread Host;
};

} // namespace

TEST_F(StudioHostThread, NewerChangeEscapesTheRunningRenderAndRendersAgain) {
  // Live is on: every option ticked renders again.
  for (int32_t item : {10, 11, 12, 13, 14})
    Host.PostChange([item](studio::HostSide &side) { side.Check(item, 1); });
  Host.PostChange([](studio::HostSide &side) { side.Choose(6, 1); }); // Quality: High
  // A wide sampling radius makes the render last long enough to be caught.
  Host.PostChange([](studio::HostSide &side) { side.Type(18, "4"); });
  ASSERT_TRUE(WaitUntil(Host, [&](const studio::HostView &) { return Host.Idle(); }));
  const int64_t renders = Host.View()->Renders;
  ASSERT_GT(renders, 0);

  Host.PostChange([](studio::HostSide &side) { side.Type(ItemLightX, "100"); });
  ASSERT_TRUE(WaitUntil(Host, [](const studio::HostView &view) { return view.Rendering; }));
  Host.PostChange([](studio::HostSide &side) { side.Type(ItemLightX, "900"); });
  ASSERT_TRUE(WaitUntil(
      Host, [&](const studio::HostView &view) { return Host.Idle() && view.LightX == 900; }));
  const studio::HostView &view = *Host.View();
  // The render for X = 100 was stopped, not finished: one more render only.
  EXPECT_EQ(view.Renders, renders + 1);
  EXPECT_EQ(view.LightX, 900);
  ASSERT_TRUE(view.Lit[0] != nullptr);
  Host.Stop(0, 0);
}

// Stop (Escape) ends a render at its next row and publishes nothing of it.
TEST_F(StudioHostThread, StopEscapesTheRenderAndKeepsThePreviousPixels) {
  for (int32_t item : {10, 14})
    Host.PostChange([item](studio::HostSide &side) { side.Check(item, 1); });
  Host.PostChange([](studio::HostSide &side) { side.Choose(6, 1); });
  ASSERT_TRUE(WaitUntil(Host, [&](const studio::HostView &) { return Host.Idle(); }));
  const auto before = Host.View();
  Host.PostChange([](studio::HostSide &side) { side.Type(ItemLightY, "10"); });
  ASSERT_TRUE(WaitUntil(Host, [](const studio::HostView &view) { return view.Rendering; }));
  Host.StopRender();
  ASSERT_TRUE(WaitUntil(Host, [&](const studio::HostView &) { return Host.Idle(); }));
  EXPECT_EQ(Host.View()->Renders, before->Renders);
  EXPECT_EQ(Host.View()->Lit[0], before->Lit[0]) << "a stopped render's pixels were shown";
  Host.Stop(0, 0);
}
