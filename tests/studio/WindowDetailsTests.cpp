// The details an artist meets in a first session: the render time, the
// boxes and the keys, the names Save gives, where the file dialog opens and
// how it selects, file names in other alphabets, small windows and sizes
// kept from a larger screen, a light left outside a new image, and the
// light's handle over a one-pixel image.
#include "tests/studio/WindowTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace studiotest;

namespace {

bool WaitRendersAfter(Studio &studio, int64_t before) {
  return studio.WaitFor([&](const Probe &p) {
    return p.Word("idle") == "1" && int64_t(p.Number("renders")) > before;
  });
}

bool Inside(const ProbeItem &rect, float width, float height) {
  return rect.X >= 0 && rect.Y >= 0 && rect.X + rect.Width <= width &&
         rect.Y + rect.Height <= height;
}

} // namespace

// The status line's render time counts the render, not the seconds the user
// spent choosing a preset in the requester that came before it.
TEST_F(StudioWindowTest, RenderTimeLeavesOutTheTimeInADialog) {
  Studio studio(Server, {Example("scene.png")});
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(50); // File, then Load
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Items.count(-5000) != 0; }));
  studio.ClickItem(-5000);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
  const int64_t before = int64_t(studio.Last().Number("renders"));
  const double waitedMs = 2000;
  std::this_thread::sleep_for(std::chrono::milliseconds(int(waitedMs)));
  studio.TypeOver(Example("shaded.light"));
  ASSERT_TRUE(WaitRendersAfter(studio, before)) << "the preset's live render did not come";
  EXPECT_LT(studio.Last().Number("rendertime"), waitedMs / 2)
      << "the render time holds the time the requester was open";
  EXPECT_EQ(studio.Quit(), 0);
}

// Keys quicker than a frame, as a busy machine or a large window sees them
// often: a tap of Ctrl+O opens the file dialog and one of Escape closes it.
TEST_F(StudioWindowTest, KeysTappedQuickerThanAFrameStillAct) {
  Studio studio(Server, {Example("scene.png")});
  ASSERT_TRUE(WaitPanel(studio));
  for (int tap = 0; tap < 3; ++tap) {
    SCOPED_TRACE("tap " + std::to_string(tap));
    studio.Tap("ctrl+o");
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }))
        << "Ctrl+O did not open the dialog";
    studio.Tap("Escape");
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }))
        << "Escape did not close the dialog";
  }
  EXPECT_EQ(studio.Quit(), 0);
}

// Up and Down step a box and leave the keyboard in it; Ctrl+S and Ctrl+Q act
// while a box has the keyboard, and what was typed in it is not lost.
TEST_F(StudioWindowTest, BoxesKeepTheKeyboardAndTheStudiosKeysStillAct) {
  Studio studio(Server, {Example("scene.png")});
  ASSERT_TRUE(WaitPanel(studio));
  const int strength = 4;
  const int start = std::stoi(studio.Last().Items.at(strength).Value);
  studio.ClickItem(strength);
  studio.Keys("Up Up Up Down");
  ASSERT_TRUE(WaitItemValue(studio, strength, std::to_string(start + 2)))
      << "Up and Down did not each step the box";
  studio.TypeOver("45");
  ASSERT_TRUE(WaitItemValue(studio, strength, "45")) << "the box lost the keyboard";

  studio.ClickItem(strength);
  studio.Keys("ctrl+a");
  studio.Type("44");
  studio.Keys("ctrl+s");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }))
      << "Ctrl+S did nothing while the box had the keyboard";
  EXPECT_TRUE(WaitItemValue(studio, strength, "44"));
  studio.Keys("Escape");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }));

  studio.ClickItem(strength);
  studio.Keys("ctrl+a");
  studio.Type("43");
  studio.Keys("ctrl+q");
  EXPECT_EQ(studio.WaitExit(), 0) << "Ctrl+Q did nothing while the box had the keyboard";
  EXPECT_EQ(PreferenceValue(studio.PreferencesPath(), "Solvane", "FORCE"), "43");
}

// Save writes PNG under a name that says so: .png is added to a bare name,
// and a name ending in another format's extension is refused with a word.
TEST_F(StudioWindowTest, SaveGivesPngNamesAndRefusesOtherExtensions) {
  Studio studio(Server, {Example("star.png"), "--light", "50,40"});
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(11); // Shaded
  ASSERT_TRUE(WaitItemValue(studio, 11, "1"));
  ASSERT_TRUE(studio.WaitIdle());
  const std::string bare = studio.Folder() + "/lit";
  ASSERT_TRUE(SaveThroughDialog(studio, bare, bare + ".png")) << "no .png was added";
  EXPECT_FALSE(fs::exists(bare));

  studio.Keys("ctrl+s");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
  studio.TypeOver(studio.Folder() + "/lit.jpg");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "message"; }))
      << "a .jpg name was not refused";
  EXPECT_NE(studio.Last().Line("modaltext").find("PNG"), std::string::npos);
  studio.Keys("Return");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }));
  EXPECT_FALSE(fs::exists(studio.Folder() + "/lit.jpg"));
  EXPECT_EQ(studio.Quit(), 0);

  const std::string reference = studio.Folder() + "/reference.png";
  const std::string command =
      ToolRender({Example("star.png")}, reference, studio.Folder(), "--set DARKEN=1 --light 50,40");
  ASSERT_EQ(RunCommand(command), 0) << command;
  EXPECT_TRUE(FileBytes(bare + ".png") == FileBytes(reference));
}

// The first file dialog opens in the folder of the image given, or at home
// without one, wherever the studio was started from; Shift selects a range
// of frames in it.
TEST_F(StudioWindowTest, FileDialogStartsAtTheImageOrHomeAndSelectsRanges) {
  ScopedFolder images;
  const std::string image = images.Path + "/sprite.png";
  fs::copy_file(Example("star.png"), image);
  {
    Studio studio(Server, {image});
    ASSERT_TRUE(WaitPanel(studio));
    studio.Keys("ctrl+o");
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
    EXPECT_EQ(studio.Last().Line("folder"), images.Path);

    // Into the sequence's folder, then frame01 and, with Shift, frame04.
    studio.TypeOver(Example("sequence"));
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
      return p.Controls.count("file:frame01.png") != 0 && p.Controls.count("file:frame04.png");
    }));
    const ProbeItem first = studio.Last().Controls.at("file:frame01.png");
    const ProbeItem last = studio.Last().Controls.at("file:frame04.png");
    studio.Click(int(first.CentreX()), int(first.CentreY()));
    studio.ClickWith("shift", int(last.CentreX()), int(last.CentreY()));
    ASSERT_TRUE(studio.ClickControl("fileok"));
    EXPECT_TRUE(studio.WaitFor([](const Probe &p) {
      return p.Word("modal") == "-" && p.Word("frames") == "4" && p.Word("idle") == "1";
    })) << "Shift did not select frame01 to frame04";
    EXPECT_EQ(studio.Quit(), 0);
  }
  {
    Studio studio(Server, {});
    ASSERT_TRUE(WaitPanel(studio));
    studio.Keys("ctrl+o");
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
    const char *home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(studio.Last().Line("folder"), home);
    studio.Keys("Escape");
    EXPECT_EQ(studio.Quit(), 0);
  }
}

// A file name in Cyrillic is drawn in its letters on the status line, not
// as the question marks of a font without them: it looks unlike a name of
// question marks.
TEST_F(StudioWindowTest, FileNamesInOtherAlphabetsAreDrawnInTheirLetters) {
  ScopedFolder images;
  const std::vector<std::string> names = {"звезда.png", "??????.png"};
  std::vector<hostkit::RgbaImage> lines;
  for (const std::string &name : names) {
    fs::copy_file(Example("star.png"), images.Path + "/" + name);
    Studio studio(Server, {images.Path + "/" + name});
    ASSERT_TRUE(WaitPanel(studio));
    hostkit::RgbaImage shot;
    ASSERT_TRUE(ShownScreen(studio, shot));
    // The status line's first 120 pixels: the name.
    hostkit::RgbaImage line;
    line.Width = 120;
    line.Height = 20;
    for (int y = 0; y < line.Height; ++y)
      for (int x = 0; x < line.Width; ++x) {
        const uint8_t *p = PixelAt(shot, 10 + x, shot.Height - 23 + y);
        line.Pixels.insert(line.Pixels.end(), p, p + 4);
      }
    lines.push_back(line);
    EXPECT_EQ(studio.Quit(), 0);
  }
  EXPECT_FALSE(lines[0].Pixels == lines[1].Pixels)
      << "the Cyrillic name is drawn as question marks";
}

// Small windows keep every toolbar control inside them and the image beside
// the panel, not under it; a size kept from a larger screen is cut to this
// one; without an image the hint fits beside the panel.
TEST_F(StudioWindowTest, SmallWindowsKeepTheToolbarAndTheImageBesideThePanel) {
  ScopedFolder store;
  const std::string prefs = store.Path + "/studio.ini";
  { std::ofstream(prefs) << "[Studio]\nWIDTH=2600\nHEIGHT=1900\n"; }
  {
    Studio studio(Server, {Example("scene.png"), "--prefs", prefs});
    ASSERT_TRUE(WaitPanel(studio));
    EXPECT_LE(studio.Last().Number("window", 0), 1280);
    EXPECT_LE(studio.Last().Number("window", 1), 800) << "the status bar is off the screen";
    const int sizes[][2] = {{980, 680}, {800, 600}, {700, 560}};
    for (const auto &size : sizes) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
      studio.Resize(size[0], size[1]);
      ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
        return p.Number("window", 0) == size[0] && p.Number("window", 1) == size[1];
      }));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ASSERT_TRUE(studio.WaitIdle());
      const Probe &p = studio.Last();
      for (const char *control : {"recent", "undo", "redo", "reset", "colours", "copycommand",
                                  "draw", "savestroke", "clearstroke"}) {
        ASSERT_EQ(p.Controls.count(control), 1u) << control;
        EXPECT_TRUE(Inside(p.Controls.at(control), float(size[0]), float(size[1])))
            << control << " is cut off";
      }
      const ProbeItem &panel = p.Controls.at("panel");
      const double imageRight = p.Number("canvas", 0) + 256 * p.Number("canvas", 2);
      EXPECT_LE(imageRight, panel.X + 1) << "the panel covers the image";
      EXPECT_GE(panel.Y, p.Controls.at("clearstroke").Y + p.Controls.at("clearstroke").Height)
          << "the panel covers the toolbar";
    }
    EXPECT_EQ(studio.Quit(), 0);
  }
  {
    Studio studio(Server, {});
    ASSERT_TRUE(WaitPanel(studio));
    studio.Resize(700, 560);
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
      return p.Number("window", 0) == 700 && p.Controls.count("hint") != 0 &&
             p.Controls.count("panel") != 0;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(studio.WaitIdle());
    const ProbeItem &hint = studio.Last().Controls.at("hint");
    EXPECT_GE(hint.X, 0);
    EXPECT_LE(hint.X + hint.Width, studio.Last().Controls.at("panel").X)
        << "the hint runs under the panel or off the window";
    EXPECT_EQ(studio.Quit(), 0);
  }
}

// A light outside the image just opened goes to its centre, where the
// plug-in puts the light when its panel opens; a light inside it stays.
TEST_F(StudioWindowTest, OpenBringsALightOutsideTheNewImageToItsCentre) {
  Studio studio(Server, {Example("scene.png")});
  ASSERT_TRUE(WaitPanel(studio));
  struct Case {
    const char *x, *y;
    std::string open;
    double expectedX, expectedY;
  } cases[] = {
      {"250", "240", Example("sequence/frame00.png"), 64, 48}, // 128 x 96
      {"20", "30", Example("scene.png"), 20, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.open);
    TypeIntoItem(studio, 2, c.x);
    TypeIntoItem(studio, 3, c.y);
    ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
      return p.Word("idle") == "1" && p.Number("light", 0) == std::stod(c.x) &&
             p.Number("light", 1) == std::stod(c.y);
    }));
    ASSERT_TRUE(OpenThroughDialog(studio, c.open));
    EXPECT_TRUE(studio.WaitFor([&](const Probe &p) {
      return p.Word("idle") == "1" && p.Line("frames").rfind("1 0", 0) == 0 &&
             p.Number("light", 0) == c.expectedX && p.Number("light", 1) == c.expectedY;
    })) << "the light is at "
        << studio.Last().Line("light");
  }
  EXPECT_EQ(studio.Quit(), 0);
}

// On a one-pixel image the light's handle rings the pixel and leaves it to
// be seen.
TEST_F(StudioWindowTest, TheHandleLeavesAOnePixelImageVisible) {
  ScopedFolder images;
  const std::string dot = images.Path + "/dot.png";
  ASSERT_TRUE(WriteImage(dot, 1, 1, [](int, int, uint8_t *p) {
    p[0] = 230;
    p[1] = 20;
    p[2] = 20;
    p[3] = 255;
  }));
  Studio studio(Server, {dot});
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_EQ(studio.Last().Number("light", 0), 0);
  hostkit::RgbaImage shot;
  ASSERT_TRUE(ShownScreen(studio, shot));
  int sx, sy;
  studio.ImagePixelOnScreen(0, 0, sx, sy);
  const double zoom = studio.Last().Number("canvas", 2);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const uint8_t *p = PixelAt(shot, sx + int(dx * zoom / 4), sy + int(dy * zoom / 4));
      EXPECT_TRUE(p[0] > 180 && p[1] < 80 && p[2] < 80)
          << "the pixel is hidden at " << dx << "," << dy << ": " << int(p[0]) << " " << int(p[1])
          << " " << int(p[2]);
    }
  EXPECT_EQ(studio.Quit(), 0);
}
