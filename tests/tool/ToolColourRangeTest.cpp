// The host's colour range from the command line: gradient stops spread
// evenly and interpolated, and a --range file that lists the same 256
// entries lighting exactly as the gradient does.
#include "ToolTestSupport.h"

#include "tools/ToolOptions.h"

namespace {

using namespace tooltest;

TEST(ToolColourRange, GradientStopsAreSpreadEvenlyAndInterpolated) {
  std::vector<std::array<uint8_t, 4>> range;
  std::string error;
  ASSERT_TRUE(hostkit::ParseGradient("#000000FF,#FF804000", range, error)) << error;
  ASSERT_EQ(range.size(), 256u);
  EXPECT_EQ(range[0], (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(range[255], (std::array<uint8_t, 4>{255, 128, 64, 0}));
  EXPECT_EQ(range[51], (std::array<uint8_t, 4>{51, 26, 13, 204})); // a fifth of the way
  // Three stops: the middle one sits at 127.5, between entries 127 and 128.
  ASSERT_TRUE(hostkit::ParseGradient("#000000FF, #C8C8C8FF ,#000000FF", range, error)) << error;
  EXPECT_EQ(range[0][0], 0);
  EXPECT_EQ(range[127][0], 199);
  EXPECT_EQ(range[128][0], 199);
  EXPECT_EQ(range[255][0], 0);
  for (size_t i = 1; i < 128; ++i)
    EXPECT_GE(range[i][0], range[i - 1][0]) << i;
  // #RRGGBB stops are opaque, beside #RRGGBBAA ones.
  ASSERT_TRUE(hostkit::ParseGradient("#102030,#40506080", range, error)) << error;
  EXPECT_EQ(range[0], (std::array<uint8_t, 4>{16, 32, 48, 255}));
  EXPECT_EQ(range[255], (std::array<uint8_t, 4>{64, 80, 96, 128}));
  // One stop: a flat range.
  ASSERT_TRUE(hostkit::ParseGradient("#10203040", range, error));
  EXPECT_EQ(range[200], (std::array<uint8_t, 4>{16, 32, 48, 64}));
  for (const char *bad :
       {"", "#1020304", "#10203", "#10203040,", "102030FF", "#1020304G", "#10203G"})
    EXPECT_FALSE(hostkit::ParseGradient(bad, range, error)) << bad;
}

TEST(ToolColourRange, ARangeFileLightsAsTheGradientItLists) {
  ScratchDir dir;
  const std::string gradient = "#FFF0C0FF,#FF6020C0,#2040FF00";
  std::vector<std::array<uint8_t, 4>> range;
  std::string error;
  ASSERT_TRUE(hostkit::ParseGradient(gradient, range, error));
  std::string text;
  for (const auto &entry : range)
    text += std::to_string(entry[0]) + " " + std::to_string(entry[1]) + " " +
            std::to_string(entry[2]) + " " + std::to_string(entry[3]) + "\n";
  WriteText(dir / "range.txt", text);
  SavePng(dir / "in.png", Sprite(48, 40, 20, 20));
  const std::vector<std::string> common = {"--prefs", dir / "p.ini", "--set", "GLOW=1",
                                           "--set",   "LIGHTEN=1",   "--set", "SAMPLESIZE=2",
                                           "--light", "40,5"};
  std::vector<std::string> a = {"render",      dir / "in.png", "-o",
                                dir / "a.png", "--gradient",   gradient};
  std::vector<std::string> b = {"render",      dir / "in.png", "-o",
                                dir / "b.png", "--range",      dir / "range.txt"};
  std::vector<std::string> c = {"render", dir / "in.png", "-o", dir / "c.png"};
  for (auto *args : {&a, &b, &c}) {
    args->insert(args->end(), common.begin(), common.end());
    ToolRun run = RunTool(dir, *args);
    ASSERT_EQ(run.Status, 0) << run.Err;
  }
  EXPECT_EQ(LoadPng(dir / "a.png").Pixels, LoadPng(dir / "b.png").Pixels);
  // Without either the range is white: a different light.
  EXPECT_NE(LoadPng(dir / "a.png").Pixels, LoadPng(dir / "c.png").Pixels);
}

} // namespace
