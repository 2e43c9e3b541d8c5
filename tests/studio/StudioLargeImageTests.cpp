// The studio on large images: a single frame's render shows its progress in
// rows as the plug-in redraws them, and on an 8000 x 8000 image the light,
// its marker and the X and Y boxes follow the pointer while renders run:
// a position never waits for a render to finish (how soon it shows is
// studio_bench's to measure).
#include "tests/studio/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace studiotest;

namespace {

class StudioLargeImageTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Running()) << "Xvfb did not start"; }
  XServer Server;
};

// Opaque discs over a clear ground, side × side.
std::string Discs(const std::string &folder, int32_t side) {
  hostkit::RgbaImage image;
  image.Width = image.Height = side;
  image.Pixels.assign(size_t(side) * size_t(side) * 4, 0);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x)
      if (std::hypot(x % 400 - 200, y % 400 - 200) < 120) {
        uint8_t *p = &image.Pixels[(size_t(y) * size_t(side) + size_t(x)) * 4];
        p[0] = 200, p[1] = 90, p[2] = 60, p[3] = 255;
      }
  const std::string path = folder + "/discs" + std::to_string(side) + ".png";
  std::string error;
  EXPECT_TRUE(hostkit::WritePngFile(path, image, error)) << error;
  return path;
}

} // namespace

TEST_F(StudioLargeImageTest, SingleFrameShowsItsRowsAsTheyAreRedrawn) {
  ScopedFolder folder;
  const std::string image = Discs(folder.Path, 2400);
  Studio studio(Server, {image, "--threads", "2"});
  ASSERT_TRUE(WaitPanel(studio));
  studio.Keys("l"); // Live off: one render, by Apply
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("live") == "0"; }));
  for (int item : {10, 12, 13, 14}) { // Lighted, Fade, Haze, Raytracing
    studio.ClickItem(item);
    ASSERT_TRUE(WaitItemValue(studio, item, "1"));
  }
  TypeIntoItem(studio, 9, "2000");
  ASSERT_TRUE(WaitItemValue(studio, 9, "2000"));
  studio.ClickItem(8);
  std::set<int> seen;
  ASSERT_TRUE(studio.WaitFor(
      [&](const Probe &p) {
        if (p.Word("rendering") == "1" && p.Number("rows", 1) == 2400)
          seen.insert(int(p.Number("rows")));
        return p.Word("idle") == "1" && p.Number("renders") > 0;
      },
      300));
  EXPECT_EQ(studio.Last().Line("rows"), "2400 2400");
  int between = 0;
  for (int rows : seen)
    between += rows > 0 && rows < 2400;
  EXPECT_GE(between, 2) << "the progress did not move through the rows";
  EXPECT_EQ(studio.Quit(), 0);
}

TEST_F(StudioLargeImageTest, PositionsDoNotWaitForARenderOnAHugeImage) {
  ScopedFolder folder;
  const std::string image = Discs(folder.Path, 8000);
  Studio studio(Server, {image});
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(10); // Lighted: every position renders live
  ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
  ASSERT_TRUE(studio.WaitFor(
      [](const Probe &p) { return p.Word("idle") == "1" && p.Number("renders") > 0; }, 300));
  studio.ClickItem(1); // Set: the pointer places the light
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("picking") == "1"; }));
  // Each position reaches the boxes and the marker while the render it
  // started is still running: no render finishes between a move and its
  // showing.
  int late = 0;
  for (int k = 0; k < 6; ++k) {
    const int64_t renders = int64_t(studio.Last().Number("renders"));
    const int x = 3000 + 400 * k, y = 4000 - 300 * k;
    int sx, sy;
    studio.ImagePixelOnScreen(x, y, sx, sy);
    studio.Move(sx, sy);
    ASSERT_TRUE(studio.WaitFor(
        [&](const Probe &p) {
          return std::fabs(p.Number("light", 0) - x) < 40 &&
                 std::fabs(p.Number("light", 1) - y) < 40 && p.Word("ghosts") != "0";
        },
        120))
        << "the light did not follow the pointer to " << x << "," << y;
    const Probe &p = studio.Last();
    EXPECT_EQ(p.Items.at(2).Value.substr(0, 2),
              std::to_string(int(p.Number("light", 0))).substr(0, 2));
    late += int64_t(p.Number("renders")) > renders;
  }
  EXPECT_EQ(late, 0) << "positions waited for renders to finish";
  studio.Keys("Escape");
  EXPECT_EQ(studio.Quit(), 0);
}
