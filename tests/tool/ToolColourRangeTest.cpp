// The host's colour range from the command line: gradient stops spread
// evenly and interpolated, and a --range file that lists the same 256
// entries lighting exactly as the gradient does.
#include "ToolTestSupport.h"

#include "tools/ToolOptions.h"

#include <algorithm>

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

TEST(ToolColourRange, StopsAtEntriesSitWhereTheySay) {
  std::vector<std::array<uint8_t, 4>> range;
  std::string error;
  // Before the first stop its colour, after the last the last's, linear between.
  ASSERT_TRUE(hostkit::ParseGradient("#000000@10,#C8640080@110", range, error)) << error;
  EXPECT_EQ(range[0], (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(range[10], (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(range[60], (std::array<uint8_t, 4>{100, 50, 0, 191})); // 127.5 rounds away from zero
  EXPECT_EQ(range[110], (std::array<uint8_t, 4>{200, 100, 0, 128}));
  EXPECT_EQ(range[255], (std::array<uint8_t, 4>{200, 100, 0, 128}));
  // Two stops at one entry: a hard edge, the later colour from there on.
  ASSERT_TRUE(hostkit::ParseGradient("#FF0000@0,#FF0000@99,#0000FF@100,#0000FF@255", range, error));
  EXPECT_EQ(range[99], (std::array<uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(range[100], (std::array<uint8_t, 4>{0, 0, 255, 255}));
  ASSERT_TRUE(hostkit::ParseGradient("#FF0000@50,#0000FF@50", range, error));
  EXPECT_EQ(range[49][0], 255);
  EXPECT_EQ(range[50][2], 255);
  for (const char *bad :
       {"#000000@", "#000000@256", "#000000@-1", "#000000@1x", "#000000@0,#FFFFFF",
        "#000000,#FFFFFF@255", "#000000@20,#FFFFFF@10", "#00000@3"})
    EXPECT_FALSE(hostkit::ParseGradient(bad, range, error)) << bad;
}

// Whatever the range, the text FormatGradient makes reads back as the very
// same 256 entries: the studio's copied command relies on it.
TEST(ToolColourRange, FormattedGradientReadsBackAsTheSameRange) {
  std::vector<std::vector<std::array<uint8_t, 4>>> ranges;
  std::string error;
  for (const char *text : {"#FFFFFF", "#000000FF,#FF804000", "#FFF0C0FF,#FF6020C0,#2040FF00",
                           "#FF0000@0,#FF0000@99,#0000FF@100,#0000FF@255", "#12345678@200"}) {
    ranges.emplace_back();
    ASSERT_TRUE(hostkit::ParseGradient(text, ranges.back(), error)) << text;
  }
  std::vector<std::array<uint8_t, 4>> noise(256);
  uint32_t seed = 12345;
  for (auto &entry : noise)
    for (uint8_t &byte : entry) {
      seed = seed * 1103515245u + 12345u;
      byte = uint8_t(seed >> 24);
    }
  ranges.push_back(noise);
  for (const auto &range : ranges) {
    const std::string text = hostkit::FormatGradient(range);
    std::vector<std::array<uint8_t, 4>> back;
    ASSERT_TRUE(hostkit::ParseGradient(text, back, error)) << text << ": " << error;
    EXPECT_EQ(back, range) << text;
  }
  // A flat range is one stop, a straight blend two.
  EXPECT_EQ(hostkit::FormatGradient(ranges[0]), "#FFFFFF@0");
  const std::string blend = hostkit::FormatGradient(ranges[1]);
  EXPECT_EQ(std::count(blend.begin(), blend.end(), ','), 1) << blend;
}

} // namespace
