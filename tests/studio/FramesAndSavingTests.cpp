// Opening and saving as an artist does it: what the canvas shows after each
// Open, and what Save writes when the settings changed after a render, when
// nothing was rendered yet, and when two inputs share a name. What is saved
// must equal solvane render's output for the current settings.
#include "tests/studio/WindowTestSupport.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace studiotest;

namespace {

// An opaque picture, red above blue (or blue above red).
bool WriteTwoBands(const std::string &path, int width, int height, bool redOnTop) {
  return WriteImage(path, width, height, [&](int, int y, uint8_t *p) {
    const bool red = (y < height / 2) == redOnTop;
    p[0] = red ? 220 : 30;
    p[1] = 40;
    p[2] = red ? 30 : 220;
    p[3] = 255;
  });
}

// The screen's pixel over the canvas's image pixel (x, y); null off the shot.
const uint8_t *OnScreen(const Studio &studio, const hostkit::RgbaImage &shot, int x, int y) {
  int sx, sy;
  studio.ImagePixelOnScreen(x, y, sx, sy);
  if (sx < 0 || sy < 0 || sx >= shot.Width || sy >= shot.Height) return nullptr;
  return PixelAt(shot, sx, sy);
}
bool ShowsRed(const Studio &studio, const hostkit::RgbaImage &shot, int x, int y) {
  const uint8_t *p = OnScreen(studio, shot, x, y);
  return p != nullptr && p[0] > p[2] + 80;
}
bool ShowsBlue(const Studio &studio, const hostkit::RgbaImage &shot, int x, int y) {
  const uint8_t *p = OnScreen(studio, shot, x, y);
  return p != nullptr && p[2] > p[0] + 80;
}

bool WaitShownAndLit(Studio &studio, int width, int height, int64_t rendersBefore) {
  return studio.WaitFor([&](const Probe &p) {
    return p.Word("idle") == "1" && p.Number("image", 0) == width &&
           p.Number("image", 1) == height && p.Word("frames", 3) == "1" &&
           int64_t(p.Number("renders")) > rendersBefore;
  });
}

// The tick of a frame on the timeline: filled when the frame is lit with the
// current settings, outlined when it is stale. True when its middle is lit.
bool TickFilled(const Studio &studio, const hostkit::RgbaImage &shot, int frame, int frames) {
  const ProbeItem &ticks = studio.Last().Controls.at("ticks");
  const int x = int(ticks.X + ticks.Width * (float(frame) + 0.5f) / float(frames));
  const uint8_t *p = PixelAt(shot, x, int(ticks.Y) + 3);
  return p[0] > 200 && p[1] > 130 && p[2] < 120;
}

// Every saved frame holds the tool's bytes for the same inputs and settings.
void ExpectToolsFrames(const std::vector<std::string> &saved,
                       const std::vector<std::string> &inputs, const std::string &folder,
                       const std::string &settings) {
  const std::string reference = folder + "/reference/frame%04d.png";
  fs::create_directories(folder + "/reference");
  const std::string command = ToolRender(inputs, reference, folder, settings);
  ASSERT_EQ(RunCommand(command), 0) << command;
  for (size_t i = 0; i < saved.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/reference/frame%04d.png", int(i));
    const std::vector<uint8_t> ours = FileBytes(saved[i]);
    ASSERT_FALSE(ours.empty()) << saved[i] << " was not written";
    EXPECT_TRUE(ours == FileBytes(folder + name)) << saved[i] << " differs from solvane render's";
  }
}

// A screen large enough that drawing and showing a frame takes the window
// longer than the host takes to open and light a small image: the host
// publishes the opened image and then its lit form while the window shows
// the frame before, and the window never sees the view in between.
class LargeWindowTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Running()) << "Xvfb did not start"; }
  XServer Server{3200, 2000};
};

} // namespace

// The canvas shows what was opened last, lit, after an Open of another size
// and after each Open of a flipped copy of the same size, in a window whose
// frames skip the view between the opened image and its lit form.
TEST_F(LargeWindowTest, CanvasShowsTheImageOpenedLast) {
  ScopedFolder scratch;
  const std::string folder = scratch.Path;
  const std::string large = folder + "/large.png", small = folder + "/small.png",
                    flipped = folder + "/flipped.png";
  ASSERT_TRUE(WriteTwoBands(large, 1920, 1080, true));
  ASSERT_TRUE(WriteTwoBands(small, 128, 96, false));
  ASSERT_TRUE(WriteTwoBands(flipped, 128, 96, true));
  const std::string prefs = folder + "/studio.ini";
  { std::ofstream(prefs) << "[Studio]\nWIDTH=3100\nHEIGHT=1900\n"; }
  Studio studio(Server, {large, "--preset", Example("shaded.light"), "--prefs", prefs});
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_TRUE(WaitShownAndLit(studio, 1920, 1080, 0));
  hostkit::RgbaImage shot;
  ASSERT_TRUE(ShownScreen(studio, shot));
  ASSERT_TRUE(ShowsRed(studio, shot, 960, 200) && ShowsBlue(studio, shot, 960, 880))
      << "screen " << shot.Width << "x" << shot.Height << ", canvas "
      << studio.Last().Line("canvas");

  for (int open = 0; open < 8; ++open) {
    const bool redOnTop = open % 2 == 1;
    SCOPED_TRACE("open " + std::to_string(open) + (redOnTop ? " (red on top)" : ""));
    const int64_t renders = int64_t(studio.Last().Number("renders"));
    ASSERT_TRUE(OpenThroughDialog(studio, redOnTop ? flipped : small));
    ASSERT_TRUE(WaitShownAndLit(studio, 128, 96, renders));
    ASSERT_TRUE(ShownScreen(studio, shot));
    EXPECT_TRUE(redOnTop ? ShowsRed(studio, shot, 64, 12) : ShowsBlue(studio, shot, 64, 12))
        << "the top of the canvas shows another image";
    EXPECT_TRUE(redOnTop ? ShowsBlue(studio, shot, 64, 84) : ShowsRed(studio, shot, 64, 84))
        << "the bottom of the canvas shows another image";
  }
  EXPECT_EQ(studio.Quit(), 0);
}

// Live relights only the shown frame: after a change the other frames are
// stale, the timeline says so, and Save frames renders them again before it
// writes. On a fresh start Save frames renders every frame first. Either way
// every file holds solvane render's bytes for the current settings.
TEST_F(StudioWindowTest, SavedFramesAreEveryFrameLitWithTheCurrentSettings) {
  const std::vector<std::string> frames = SequenceFrames();
  {
    Studio studio(Server, frames);
    ASSERT_TRUE(WaitPanel(studio));
    studio.ClickItem(11); // Shaded
    ASSERT_TRUE(WaitItemValue(studio, 11, "1"));
    ASSERT_TRUE(studio.ClickControl("rendersequence"));
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
      return p.Word("idle") == "1" && p.Word("frames", 2) == "8" && p.Word("frames", 3) == "8";
    })) << "Render sequence did not light every frame";

    TypeIntoItem(studio, 4, "75"); // Strength
    ASSERT_TRUE(WaitItemValue(studio, 4, "75"));
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
      return p.Word("idle") == "1" && p.Word("frames", 2) == "8" && p.Word("frames", 3) == "1";
    })) << "the change did not leave the frames not shown stale";
    hostkit::RgbaImage shot;
    ASSERT_TRUE(ShownScreen(studio, shot));
    const int shown = int(studio.Last().Number("frames", 1));
    EXPECT_TRUE(TickFilled(studio, shot, shown, 8)) << "the relit frame's tick is not filled";
    EXPECT_FALSE(TickFilled(studio, shot, (shown + 3) % 8, 8)) << "a stale frame's tick is filled";

    const std::string out = studio.Folder() + "/lit";
    ASSERT_TRUE(SaveThroughDialog(studio, out, out + "/frame07.png"));
    ASSERT_TRUE(studio.WaitIdle());
    EXPECT_EQ(studio.Last().Word("frames", 3), "8");
    EXPECT_EQ(studio.Quit(), 0);
    std::vector<std::string> saved;
    for (int i = 0; i < 8; ++i)
      saved.push_back(out + "/frame0" + std::to_string(i) + ".png");
    ExpectToolsFrames(saved, frames, studio.Folder(), "--set DARKEN=1 --set FORCE=75");
  }
  {
    Studio studio(Server, frames);
    ASSERT_TRUE(WaitPanel(studio));
    studio.ClickItem(11); // Shaded: Live lights the first frame only
    ASSERT_TRUE(studio.WaitFor(
        [](const Probe &p) { return p.Word("idle") == "1" && p.Word("frames", 2) == "1"; }));
    const std::string out = studio.Folder() + "/lit";
    ASSERT_TRUE(SaveThroughDialog(studio, out, out + "/frame07.png"));
    ASSERT_TRUE(studio.WaitIdle());
    EXPECT_EQ(studio.Quit(), 0);
    std::vector<std::string> saved;
    for (int i = 0; i < 8; ++i)
      saved.push_back(out + "/frame0" + std::to_string(i) + ".png");
    ExpectToolsFrames(saved, frames, studio.Folder(), "--set DARKEN=1");
  }
}

// Two frames of one name from two folders are saved as two files.
TEST_F(StudioWindowTest, FramesOfOneNameAreSavedAsTwoFiles) {
  ScopedFolder scratch;
  const std::string folder = scratch.Path;
  fs::create_directories(folder + "/a");
  fs::create_directories(folder + "/b");
  const std::vector<std::string> inputs = {folder + "/a/walk.png", folder + "/b/walk.png"};
  fs::copy_file(Example("sequence/frame00.png"), inputs[0]);
  fs::copy_file(Example("sequence/frame05.png"), inputs[1]);
  Studio studio(Server, inputs);
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(11); // Shaded
  ASSERT_TRUE(WaitItemValue(studio, 11, "1"));
  ASSERT_TRUE(studio.WaitIdle());
  const std::string out = studio.Folder() + "/lit";
  ASSERT_TRUE(SaveThroughDialog(studio, out, out + "/walk-0001.png"));
  EXPECT_EQ(studio.Quit(), 0);
  ExpectToolsFrames({out + "/walk.png", out + "/walk-0001.png"}, inputs, studio.Folder(),
                    "--set DARKEN=1");
}
