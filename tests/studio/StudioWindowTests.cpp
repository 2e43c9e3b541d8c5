// The studio as a user meets it: a real window under an X server of the
// test's own, driven by real input events, read back from the screen and
// from what it saves. The lit PNG it saves must equal solvane render's.
#include "hostkit/png/PngFile.h"
#include "tests/studio/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace studiotest;

// Open an example, place the light by picking, tick options, type a value,
// Apply, save through the studio's own file dialog; the file must hold the
// very bytes solvane render writes for the same settings and light.
TEST_F(StudioWindowTest, EndToEndSaveEqualsTheToolsRender) {
  Studio studio(Server, {Example("scene.png")});
  ASSERT_TRUE(WaitPanel(studio)) << "the panel did not appear";

  // A small falloff keeps the marker's circle on the screen.
  TypeIntoItem(studio, 9, "40");
  ASSERT_TRUE(WaitItemValue(studio, 9, "40"));

  studio.ClickItem(1); // Set
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("picking") == "1"; }));
  // While placing, the marker follows the pointer.
  int sx, sy;
  studio.ImagePixelOnScreen(150, 100, sx, sy);
  studio.Move(sx, sy);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Number("light", 0) == 150 && p.Number("light", 1) == 100 && p.Word("ghosts") == "21";
  })) << "pointing while placing did not move the light to the pixel under the pointer";
  // The marker on the screen: its cross at the light, its circle 40 pixels
  // away below and above it (P(0) and P(180)).
  ASSERT_TRUE(studio.WaitIdle());
  hostkit::RgbaImage shot;
  ASSERT_TRUE(studio.Screenshot(shot));
  const double zoom = studio.Last().Number("canvas", 2);
  EXPECT_TRUE(MarkerNear(shot, sx + int(4 * zoom), sy)) << "no cross beside the light";
  EXPECT_TRUE(MarkerNear(shot, sx, sy + int(std::lround(40 * zoom)))) << "no circle below";
  EXPECT_TRUE(MarkerNear(shot, sx, sy - int(std::lround(40 * zoom)))) << "no circle above";
  EXPECT_FALSE(MarkerNear(shot, sx + int(20 * zoom), sy + int(20 * zoom), 1))
      << "marker colour inside the circle";

  // The click places the light and ends the placing as a host does (code
  // 1000: the plug-in takes the marker away); the pointer leaving afterwards,
  // over another pixel and off the image, moves nothing.
  studio.Click(sx, sy);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Word("picking") == "0" && p.Word("ghosts") == "0" && p.Word("idle") == "1";
  })) << "the click did not end the placing";
  int ox, oy;
  studio.ImagePixelOnScreen(30, 200, ox, oy);
  studio.Move(ox, oy);
  studio.Move(ox - 200, oy);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(studio.WaitIdle());
  const Probe picked = studio.Last();
  EXPECT_EQ(picked.Number("light", 0), 150);
  EXPECT_EQ(picked.Number("light", 1), 100);
  EXPECT_EQ(picked.Items.at(2).Value, "150.00");
  EXPECT_EQ(picked.Items.at(3).Value, "100.00");

  studio.ClickItem(10); // Lighted
  ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
  studio.ClickItem(12); // Fade
  ASSERT_TRUE(WaitItemValue(studio, 12, "1"));
  TypeIntoItem(studio, 4, "75"); // Strength
  ASSERT_TRUE(WaitItemValue(studio, 4, "75"));

  const int64_t before = int64_t(studio.Last().Number("renders"));
  studio.ClickItem(8); // Apply
  ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
    return p.Word("idle") == "1" && int64_t(p.Number("renders")) > before &&
           p.Word("picking") == "0";
  })) << "Apply did not render";

  const std::string saved = studio.Folder() + "/lit.png";
  studio.Keys("ctrl+s");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
  studio.TypeOver(saved);
  ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
    return p.Word("modal") == "-" && p.Word("idle") == "1" && fs::exists(saved);
  }));
  EXPECT_EQ(studio.Quit(), 0);

  // The settings as the panel stored them when it closed.
  const std::string prefs = studio.PreferencesPath();
  EXPECT_EQ(PreferenceValue(prefs, "Solvane", "X"), "150.00");
  EXPECT_EQ(PreferenceValue(prefs, "Solvane", "Y"), "100.00");
  EXPECT_EQ(PreferenceValue(prefs, "Solvane", "WASOPEN"), "YES");

  const std::string reference = studio.Folder() + "/reference.png";
  const std::string command = BuildBin() + "/solvane render " + Example("scene.png") + " -o " +
                              reference + " --prefs " + studio.Folder() + "/tool.ini" +
                              " --quiet --set LIGHTEN=1 --set DISTANCEFADE=1 --set FORCE=75"
                              " --set FALLOFF=40 --light 150,100";
  ASSERT_EQ(RunCommand(command), 0) << command;
  const std::vector<uint8_t> ours = FileBytes(saved), theirs = FileBytes(reference);
  ASSERT_FALSE(ours.empty());
  EXPECT_TRUE(ours == theirs) << "the studio's PNG differs from solvane render's";
  hostkit::RgbaImage original, lit;
  std::string error;
  ASSERT_TRUE(hostkit::ReadPngFile(Example("scene.png"), original, error));
  ASSERT_TRUE(hostkit::ReadPngFile(saved, lit, error));
  EXPECT_NE(original.Pixels, lit.Pixels) << "the saved image is not lit";
}

// Saving over a file asks first; cancelling leaves the old file as it was.
TEST_F(StudioWindowTest, SavingOverAFileAsksFirst) {
  Studio studio(Server, {Example("star.png"), "--light", "40,40"});
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(10);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Word("idle") == "1" && p.Word("frames", 2) == "1";
  })) << "Live did not light the frame";
  const std::string target = studio.Folder() + "/keep.png";
  { std::ofstream(target) << "precious"; }
  studio.Keys("ctrl+s");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
  studio.TypeOver(target);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "confirm"; }))
      << "no question before replacing";
  studio.Keys("Escape");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }));
  EXPECT_EQ(studio.Quit(), 0);
  std::ifstream in(target);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "precious");
}

// --snapshot: the panel's items where the layout puts them, scaled, and the
// lit canvas showing the pixels solvane render gives.
TEST_F(StudioWindowTest, SnapshotShowsTheLayoutAndTheLitCanvas) {
  const std::string shot =
      fs::temp_directory_path() / ("studio-snapshot-" + std::to_string(getpid()) + ".png");
  Studio snap(Server, {Example("scene.png"), "--preset", Example("combined.light"), "--light",
                       "100,80", "--snapshot", shot});
  ASSERT_EQ(snap.WaitExit(120), 0);
  // The probe tells where everything was in the frame written.
  Probe probe;
  ASSERT_TRUE(probe.Read(snap.Folder() + "/probe.txt"));
  hostkit::RgbaImage window;
  std::string error;
  ASSERT_TRUE(hostkit::ReadPngFile(shot, window, error)) << error;
  fs::remove(shot);

  // Items keep the layout's proportions: X above Y, 20 panel pixels apart;
  // Lighted and Shaded likewise; every box 16 panel pixels high.
  const float scale = probe.Items.at(3).Y - probe.Items.at(2).Y;
  EXPECT_NEAR(scale / 20, 1.5, 0.05);
  EXPECT_NEAR(probe.Items.at(11).Y - probe.Items.at(10).Y, scale, 1);
  EXPECT_NEAR(probe.Items.at(2).Height, 16 * scale / 20, 2);
  EXPECT_NEAR(probe.Items.at(17).X - probe.Items.at(2).X, 150 * scale / 20, 1);
  EXPECT_NEAR(probe.Items.at(8).Width, 125 * scale / 20, 2);
  // Checked boxes show the accent in their middle.
  const ProbeItem &lighted = probe.Items.at(10);
  const uint8_t *check = PixelAt(window, int(lighted.CentreX()), int(lighted.CentreY()));
  EXPECT_GT(check[0], 200);
  EXPECT_LT(check[2], 120);
  // The Colors face as the plug-in painted it: the combined preset's ramp
  // runs from a warm light to dark, left to right.
  const ProbeItem &colors = probe.Items.at(19);
  const uint8_t *left = PixelAt(window, int(colors.X + 8), int(colors.CentreY()));
  const uint8_t *right = PixelAt(window, int(colors.X + colors.Width - 8), int(colors.CentreY()));
  EXPECT_GT(int(left[0]) + left[1] + left[2], int(right[0]) + right[1] + right[2] + 100);
  // The status strip shows the frame time.
  ASSERT_FALSE(probe.Texts.empty());
  EXPECT_NE(probe.Texts[0].find("Frame time"), std::string::npos);

  // The canvas shows the lit image: opaque pixels as solvane render gives them.
  const std::string reference = snap.Folder() + "/reference.png";
  ASSERT_EQ(RunCommand(BuildBin() + "/solvane render " + Example("scene.png") + " -o " + reference +
                       " --quiet --prefs " + snap.Folder() + "/tool.ini --preset " +
                       Example("combined.light") + " --light 100,80"),
            0);
  hostkit::RgbaImage lit;
  ASSERT_TRUE(hostkit::ReadPngFile(reference, lit, error));
  const double zoom = probe.Number("canvas", 2);
  int compared = 0;
  for (int y = 8; y < lit.Height; y += 16)
    for (int x = 8; x < lit.Width; x += 16) {
      const uint8_t *want = PixelAt(lit, x, y);
      if (want[3] != 255) continue;
      const int sx = int(probe.Number("canvas", 0) + (x + 0.5) * zoom);
      const int sy = int(probe.Number("canvas", 1) + (y + 0.5) * zoom);
      const uint8_t *got = PixelAt(window, sx, sy);
      EXPECT_EQ(int(got[0]), int(want[0])) << x << "," << y;
      EXPECT_EQ(int(got[1]), int(want[1])) << x << "," << y;
      EXPECT_EQ(int(got[2]), int(want[2])) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, 20);
}

// The panel in French shows the French texts of the same items.
TEST_F(StudioWindowTest, FrenchPanelShowsFrenchTexts) {
  Studio studio(Server, {Example("orb.png"), "--lang", "fr"});
  ASSERT_TRUE(WaitPanel(studio));
  EXPECT_EQ(studio.Last().Items.at(10).Label, "Eclair\xc3\xa9");
  EXPECT_NE(studio.Last().Items.at(8).Label, "Apply");
  EXPECT_EQ(studio.Last().Items.at(2).Label, "X");
  EXPECT_EQ(studio.Quit(), 0);
  // --lang is for this run: the store keeps no language of it.
  EXPECT_EQ(PreferenceValue(studio.PreferencesPath(), "multilanguage", "prefered"), "");
}

// Keyboard only: every key the studio knows, and the panel's keyboard
// navigation; nothing crashes and the studio still quits cleanly.
TEST_F(StudioWindowTest, KeyboardOnlyPass) {
  Studio studio(Server, {Example("star.png")});
  ASSERT_TRUE(WaitPanel(studio));
  studio.Keys("f 1 f s s l l p p b space Escape F5 ctrl+Return");
  for (int i = 0; i < 12; ++i)
    studio.Keys("Tab space");
  studio.Keys("Up Down Return Escape ctrl+Tab Tab Return");
  studio.Keys("ctrl+o");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
  studio.Keys("Escape");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }));
  ASSERT_TRUE(studio.Alive());
  EXPECT_EQ(studio.Quit(), 0);
}

// Resizing to the smallest size and beyond the screen keeps the panel in the
// window; the last size is where the next run starts.
TEST_F(StudioWindowTest, ResizePassKeepsThePanelInside) {
  {
    Studio studio(Server, {Example("scene.png")});
    ASSERT_TRUE(WaitPanel(studio));
    const int sizes[][2] = {{640, 480}, {1600, 1000}, {700, 900}, {1000, 600}};
    for (const auto &size : sizes) {
      studio.Resize(size[0], size[1]);
      ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
        return p.Number("window", 0) == size[0] && p.Number("window", 1) == size[1];
      })) << size[0]
          << "x" << size[1];
      ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
        const ProbeItem &apply = p.Items.at(8);
        return apply.X + apply.Width <= size[0] && apply.Y + apply.Height <= size[1];
      })) << "the panel left the window at "
          << size[0] << "x" << size[1];
    }
    EXPECT_EQ(studio.Quit(), 0);
    EXPECT_EQ(PreferenceValue(studio.PreferencesPath(), "Studio", "WIDTH"), "1000");
    // The next run opens at the size the last one ended with.
    Studio again(Server, {Example("scene.png"), "--prefs", studio.PreferencesPath()});
    EXPECT_TRUE(again.WaitFor([](const Probe &p) {
      return p.Number("window", 0) == 1000 && p.Number("window", 1) == 600;
    }));
    EXPECT_EQ(again.Quit(), 0);
  }
}

// An image that cannot be opened is told in a message, and the studio stays
// usable with its panel.
TEST_F(StudioWindowTest, UnreadableImageIsToldAndTheStudioStaysUsable) {
  const std::string bad =
      fs::temp_directory_path() / ("not-a-png-" + std::to_string(getpid()) + ".png");
  { std::ofstream(bad) << "this is not a PNG file"; }
  Studio studio(Server, {bad});
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "message"; }));
  EXPECT_NE(studio.Last().Line("modaltext").find("Cannot"), std::string::npos);
  studio.Keys("Return");
  ASSERT_TRUE(studio.WaitFor(
      [](const Probe &p) { return p.Word("modal") == "-" && p.Word("panel") == "1"; }));
  fs::remove(bad);
  EXPECT_EQ(studio.Quit(), 0);
}

// Several frames are a sequence: with Path = Stroke the light follows the
// stroke, Apply renders every frame with the plug-in's status line, and the
// lit frames saved into a folder equal solvane render's sequence, the soft
// edges that Shaded leaves alone included.
TEST_F(StudioWindowTest, SequenceFollowsTheStrokeAndSavesEveryFrame) {
  const std::vector<std::string> frames = SequenceFrames();
  std::vector<std::string> arguments = frames;
  arguments.insert(arguments.end(), {"--stroke", Example("sequence/stroke.txt")});
  Studio studio(Server, arguments);
  ASSERT_TRUE(WaitPanel(studio));
  EXPECT_EQ(studio.Last().Word("frames"), "8");
  studio.ClickItem(7); // Path, then its second entry
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Items.count(-701) != 0; }));
  studio.ClickItem(-701);
  ASSERT_TRUE(WaitItemValue(studio, 7, "Stroke")) << "Path did not change to Stroke";
  EXPECT_NE(studio.Last().Items.at(2).Flags & 0x20000, 0) << "X stays enabled with Stroke";
  studio.ClickItem(11); // Shaded
  ASSERT_TRUE(WaitItemValue(studio, 11, "1"));
  ASSERT_TRUE(studio.WaitIdle());
  studio.ClickItem(8); // Apply: the whole sequence
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Word("idle") == "1" && p.Word("frames", 2) == "8";
  })) << "not every frame was lit";
  bool timeLeft = false;
  for (const std::string &text : studio.Last().Texts)
    timeLeft = timeLeft || text.find("Time left") != std::string::npos;
  EXPECT_TRUE(timeLeft) << "the status line has no time left";

  const std::string folder = studio.Folder() + "/lit";
  ASSERT_TRUE(SaveThroughDialog(studio, folder, folder + "/frame07.png"));
  EXPECT_EQ(studio.Quit(), 0);

  const std::string reference = studio.Folder() + "/reference/";
  const std::string command = ToolRender(frames, reference, studio.Folder(),
                                         "--stroke " + Example("sequence/stroke.txt") +
                                             " --set POSITIONSOURCE=1 --set DARKEN=1");
  ASSERT_EQ(RunCommand(command), 0) << command;
  int untouched = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "frame0" + std::to_string(i) + ".png";
    const std::vector<uint8_t> ours = FileBytes(folder + "/" + name);
    ASSERT_FALSE(ours.empty()) << name;
    EXPECT_TRUE(ours == FileBytes(reference + name)) << name << " differs from solvane render's";
    untouched += UntouchedSoftPixels(frames[size_t(i)], folder + "/" + name);
  }
  EXPECT_GT(untouched, 0) << "no soft-edged pixel was left alone: the comparison proves less";
}

// A single image without Fade: the soft edges a render leaves alone come
// back as they were read, byte for byte as solvane render gives them.
TEST_F(StudioWindowTest, UntouchedSoftEdgesEqualTheToolsRender) {
  struct Case {
    const char *name;
    std::vector<int> ticks; // in this order: Raytracing needs Lighted first
    const char *settings;
  };
  const Case cases[] = {
      {"Shaded alone", {11}, "--set DARKEN=1"},
      {"Lighted with Raytracing", {10, 14}, "--set LIGHTEN=1 --set RAYS=1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Studio studio(Server, {Example("star.png"), "--light", "50,40"});
    ASSERT_TRUE(WaitPanel(studio));
    for (int item : c.ticks) {
      studio.ClickItem(item);
      ASSERT_TRUE(WaitItemValue(studio, item, "1")) << "item " << item;
    }
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
      return p.Word("idle") == "1" && p.Word("frames", 2) == "1";
    })) << "Live did not light the image";
    const std::string saved = studio.Folder() + "/lit.png";
    ASSERT_TRUE(SaveThroughDialog(studio, saved, saved));
    EXPECT_EQ(studio.Quit(), 0);

    const std::string reference = studio.Folder() + "/reference.png";
    const std::string command = ToolRender({Example("star.png")}, reference, studio.Folder(),
                                           std::string(c.settings) + " --light 50,40");
    ASSERT_EQ(RunCommand(command), 0) << command;
    EXPECT_TRUE(FileBytes(saved) == FileBytes(reference))
        << "the studio's PNG differs from solvane render's";
    EXPECT_GT(UntouchedSoftPixels(Example("star.png"), saved), 0)
        << "no soft-edged pixel was left alone: the comparison proves less";
    EXPECT_NE(FileBytes(saved), FileBytes(Example("star.png")));
  }
}

// A stroke drawn by hand on the canvas is what the lit sequence follows: the
// stroke saved from the toolbar, given to solvane render --stroke, gives the
// very frames the studio saved. Clear takes the stroke away again.
TEST_F(StudioWindowTest, HandDrawnStrokeIsWhatTheSequenceFollows) {
  const std::vector<std::string> frames = SequenceFrames();
  Studio studio(Server, frames);
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_TRUE(studio.ClickControl("draw"));
  studio.DragOnImage(30, 40, 200, 150);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Number("stroke") >= 5; }))
      << "no stroke was recorded";
  const int points = int(studio.Last().Number("stroke"));

  const std::string strokeFile = studio.Folder() + "/drawn.txt";
  ASSERT_TRUE(studio.ClickControl("savestroke"));
  ASSERT_TRUE(SaveThroughDialog(studio, strokeFile, strokeFile, false));
  std::ifstream strokeIn(strokeFile);
  std::string line;
  int lines = 0;
  double firstX = -1, firstY = -1;
  while (std::getline(strokeIn, line)) {
    if (lines++ == 0) std::istringstream(line) >> firstX >> firstY;
  }
  EXPECT_EQ(lines, points);
  EXPECT_NEAR(firstX, 30.5, 1);
  EXPECT_NEAR(firstY, 40.5, 1);

  studio.ClickItem(7); // Path = Stroke
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Items.count(-701) != 0; }));
  studio.ClickItem(-701);
  ASSERT_TRUE(WaitItemValue(studio, 7, "Stroke"));
  studio.ClickItem(10); // Lighted
  ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
  studio.ClickItem(14); // Raytracing
  ASSERT_TRUE(WaitItemValue(studio, 14, "1"));
  ASSERT_TRUE(studio.WaitIdle());
  studio.ClickItem(8); // Apply: the whole sequence
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Word("idle") == "1" && p.Word("frames", 2) == "8";
  })) << "not every frame was lit";
  const std::string folder = studio.Folder() + "/lit";
  ASSERT_TRUE(SaveThroughDialog(studio, folder, folder + "/frame07.png"));

  // Cleared with Path = Stroke, Live renders again and the plug-in finds no
  // stroke to follow, as in the host: said on the notice line, the render
  // being Live's, not the user's Apply.
  ASSERT_TRUE(studio.ClickControl("clearstroke"));
  EXPECT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Word("stroke") == "0" && p.Line("livemessage").find("stroke") != std::string::npos;
  })) << "Clear kept the stroke, or the plug-in's word is not on the notice line";
  EXPECT_EQ(studio.Last().Word("modal"), "-");
  EXPECT_EQ(studio.Quit(), 0);

  const std::string reference = studio.Folder() + "/reference/";
  const std::string command =
      ToolRender(frames, reference, studio.Folder(),
                 "--stroke " + strokeFile + " --set POSITIONSOURCE=1 --set LIGHTEN=1 --set RAYS=1");
  ASSERT_EQ(RunCommand(command), 0) << command;
  int untouched = 0;
  for (int i = 0; i < 8; ++i) {
    const std::string name = "frame0" + std::to_string(i) + ".png";
    EXPECT_TRUE(FileBytes(folder + "/" + name) == FileBytes(reference + name))
        << name << " differs from solvane render's";
    untouched += UntouchedSoftPixels(frames[size_t(i)], folder + "/" + name);
  }
  EXPECT_GT(untouched, 0);
}

// The panel's File popup runs through the studio's own dialogs: Load and
// Save are the host's requester, replacing a preset asks the plug-in's
// question, and About shows the plug-in's About box.
TEST_F(StudioWindowTest, FileMenuUsesTheStudiosDialogs) {
  Studio studio(Server, {Example("orb.png")});
  ASSERT_TRUE(WaitPanel(studio));
  EXPECT_EQ(studio.Last().Items.at(10).Value, "0");

  studio.ClickItem(50); // File > Load
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Items.count(-5000) != 0; }));
  studio.ClickItem(-5000);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
  studio.TypeOver(Example("combined.light"));
  ASSERT_TRUE(WaitItemValue(studio, 10, "1")) << "the preset did not load";
  EXPECT_EQ(studio.Last().Items.at(13).Value, "1");

  // File > Save over a preset that exists: the plug-in asks, Cancel keeps it.
  const std::string preset = studio.Folder() + "/mine.light";
  { std::ofstream(preset) << "[kept]\n"; }
  ASSERT_TRUE(studio.WaitIdle());
  studio.ClickItem(50);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Items.count(-5001) != 0; }));
  studio.ClickItem(-5001);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }));
  studio.TypeOver(preset);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "confirm"; }))
      << "no overwrite question from the plug-in";
  EXPECT_NE(studio.Last().Line("modaltext").find("overwrite"), std::string::npos);
  studio.Keys("Escape");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }));
  std::ifstream kept(preset);
  std::string line;
  std::getline(kept, line);
  EXPECT_EQ(line, "[kept]");

  studio.ClickItem(50); // File > About Solvane (after the separator)
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Items.count(-5003) != 0; }));
  studio.ClickItem(-5003);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "message"; }));
  EXPECT_NE(studio.Last().Line("modaltext").find("Solvane"), std::string::npos);
  studio.Keys("Return");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }));
  EXPECT_EQ(studio.Quit(), 0);
}

// The panel dragged by its title bar keeps its place: the toolbox hears of
// it, the plug-in stores it when the panel closes, and the next run opens it
// there.
TEST_F(StudioWindowTest, PanelPlaceIsKeptFromOneRunToTheNext) {
  float x0 = 0, y0 = 0;
  std::string prefs;
  // The first run's folder, preferences included, lives to the test's end.
  Studio studio(Server, {Example("orb.png")});
  {
    ASSERT_TRUE(WaitPanel(studio));
    x0 = studio.Last().Items.at(510).X;
    y0 = studio.Last().Items.at(510).Y;
    const float toX = x0 - 300, toY = y0 + 100;
    auto arrived = [&](const Probe &p) {
      return std::fabs(p.Items.at(510).X - toX) < 2 && std::fabs(p.Items.at(510).Y - toY) < 2;
    };
    // On a loaded machine the button's press and the first moves can reach
    // the interface in one frame, which then sees the press where the
    // pointer already is: the window stays or goes part of the way. The
    // drag is tried again from wherever the panel is.
    bool moved = false;
    for (int attempt = 0; attempt < 3 && !moved; ++attempt) {
      const float x = studio.Last().Items.at(510).X, y = studio.Last().Items.at(510).Y;
      // The title bar lies just above the top bar (frame 510).
      const int grabX = int(x + 200), grabY = int(y - 8);
      studio.Drag(grabX, grabY, grabX + int(std::lround(toX - x)),
                  grabY + int(std::lround(toY - y)));
      moved = studio.WaitFor(arrived, 15);
    }
    ASSERT_TRUE(moved) << "the panel did not follow the drag";
    EXPECT_EQ(studio.Quit(), 0);
    prefs = studio.PreferencesPath();
    EXPECT_NE(PreferenceValue(prefs, "Solvane", "WIN_X"), "");
  }
  Studio again(Server, {Example("orb.png"), "--prefs", prefs});
  ASSERT_TRUE(WaitPanel(again));
  EXPECT_NEAR(again.Last().Items.at(510).X, x0 - 300, 2);
  EXPECT_NEAR(again.Last().Items.at(510).Y, y0 + 100, 2);
  EXPECT_EQ(again.Quit(), 0);
}

// Outside picking, the light's handle is dragged to a new place; a stroke is
// drawn on the canvas with the mouse and cleared again.
TEST_F(StudioWindowTest, DraggingTheLightAndDrawingAStroke) {
  Studio studio(Server, {Example("scene.png")});
  ASSERT_TRUE(WaitPanel(studio));
  studio.DragOnImage(128, 128, 60, 200); // the light starts at the centre
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Number("light", 0) == 60 && p.Number("light", 1) == 200 && p.Word("idle") == "1";
  })) << "the light did not follow the drag";
  EXPECT_EQ(studio.Last().Items.at(2).Value, "60.00");
  EXPECT_EQ(studio.Last().Word("picking"), "0");

  // D draws a stroke: a drag over the canvas records it, shown as a path.
  EXPECT_EQ(studio.Last().Word("stroke"), "0");
  studio.Keys("d");
  studio.DragOnImage(20, 30, 230, 60);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Number("stroke") >= 5; }))
      << "no stroke was recorded";
  // The light did not move while drawing.
  EXPECT_EQ(studio.Last().Number("light", 0), 60);
  EXPECT_EQ(studio.Quit(), 0);
}

// The timeline moves the shown frame: the slider's ends show the last and
// the first frame on the canvas, Play steps through the frames and Pause
// holds one.
TEST_F(StudioWindowTest, ScrubbingAndPlayingMoveTheShownFrame) {
  const std::vector<std::string> frames = SequenceFrames();
  Studio studio(Server, frames);
  ASSERT_TRUE(WaitPanel(studio));
  studio.Keys("l"); // Live off: the canvas shows the frames as read
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("live") == "0"; }));
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Controls.count("frameslider") != 0; }));
  const ProbeItem slider = studio.Last().Controls.at("frameslider");

  // The canvas shows frame `frame`: its opaque pixels where the image lies.
  auto showsFrame = [&](int frame) {
    hostkit::RgbaImage image, shot;
    std::string error;
    if (!hostkit::ReadPngFile(frames[size_t(frame)], image, error)) return false;
    if (!studio.Screenshot(shot)) return false;
    const Probe &p = studio.Last();
    const double zoom = p.Number("canvas", 2);
    int compared = 0, equal = 0;
    for (int y = 2; y < image.Height; y += 4)
      for (int x = 2; x < image.Width; x += 4) {
        const uint8_t *want = PixelAt(image, x, y);
        // The light's handle is drawn over the image.
        const double fromLight =
            std::hypot(x - p.Number("light", 0), y - p.Number("light", 1)) * zoom;
        if (want[3] != 255 || fromLight < 14) continue;
        const uint8_t *got = PixelAt(shot, int(p.Number("canvas", 0) + (x + 0.5) * zoom),
                                     int(p.Number("canvas", 1) + (y + 0.5) * zoom));
        ++compared;
        equal += got[0] == want[0] && got[1] == want[1] && got[2] == want[2];
      }
    return compared > 50 && equal == compared;
  };
  struct Scrub {
    float at; // along the slider
    const char *frame;
  };
  for (const Scrub &scrub : {Scrub{0.99f, "7"}, Scrub{0.01f, "0"}, Scrub{0.45f, "3"}}) {
    studio.Click(int(slider.X + scrub.at * slider.Width), int(slider.CentreY()));
    ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
      return p.Word("frames", 1) == scrub.frame && p.Word("idle") == "1";
    })) << "the slider did not go to frame "
        << scrub.frame;
    EXPECT_TRUE(
        studio.WaitFor([&](const Probe &) { return showsFrame(std::stoi(scrub.frame)); }, 20))
        << "the canvas does not show frame " << scrub.frame;
  }
  // Frames 3 and 7 differ, so the check above tells them apart.
  EXPECT_FALSE(showsFrame(7));

  ASSERT_TRUE(studio.ClickControl("play"));
  std::set<std::string> seen;
  ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
    seen.insert(p.Word("frames", 1));
    return seen.size() >= 4;
  })) << "Play did not step through the frames";
  ASSERT_TRUE(studio.ClickControl("play")); // now Pause
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(studio.WaitIdle());
  const std::string held = studio.Last().Word("frames", 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(studio.WaitIdle());
  EXPECT_EQ(studio.Last().Word("frames", 1), held) << "Pause did not hold the frame";
  EXPECT_TRUE(studio.WaitFor([&](const Probe &) { return showsFrame(std::stoi(held)); }, 20));
  EXPECT_EQ(studio.Quit(), 0);
}

// The panel's close button: the plug-in writes its settings to the store,
// which the studio writes out as the host does; the toolbar's Panel opens it
// again with those settings.
TEST_F(StudioWindowTest, ClosingThePanelStoresItsSettingsAndPanelReopensIt) {
  Studio studio(Server, {Example("orb.png")});
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(10); // Lighted
  ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
  TypeIntoItem(studio, 4, "75"); // Strength
  ASSERT_TRUE(WaitItemValue(studio, 4, "75"));
  ASSERT_TRUE(studio.WaitIdle());
  const std::string prefs = studio.PreferencesPath();
  EXPECT_NE(PreferenceValue(prefs, "Solvane", "FORCE"), "75");

  ASSERT_TRUE(studio.ClickControl("panelclose"));
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("panel") == "0"; }))
      << "the close button did not close the panel";
  EXPECT_EQ(PreferenceValue(prefs, "Solvane", "LIGHTEN"), "1");
  EXPECT_EQ(PreferenceValue(prefs, "Solvane", "FORCE"), "75");
  EXPECT_EQ(PreferenceValue(prefs, "Solvane", "WASOPEN"), "NO");

  ASSERT_TRUE(studio.ClickControl("openpanel"));
  ASSERT_TRUE(WaitPanel(studio)) << "Panel did not open the panel again";
  EXPECT_EQ(studio.Last().Items.at(10).Value, "1");
  EXPECT_EQ(studio.Last().Items.at(4).Value, "75");
  EXPECT_EQ(studio.Last().Controls.count("openpanel"), 0u);
  EXPECT_EQ(studio.Quit(), 0);
  EXPECT_EQ(PreferenceValue(prefs, "Solvane", "WASOPEN"), "YES");
}

// The split view: the image as read left of the line, the lit one right of
// it; dragging the line moves the border between them.
TEST_F(StudioWindowTest, SplitLineShowsBeforeAndAfterAndIsDragged) {
  Studio studio(Server, {Example("scene.png"), "--light", "60,60"});
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(12); // Fade: the opaque pixels change
  ASSERT_TRUE(WaitItemValue(studio, 12, "1"));
  ASSERT_TRUE(studio.WaitFor(
      [](const Probe &p) { return p.Word("idle") == "1" && p.Word("frames", 2) == "1"; }));
  const std::string lit = studio.Folder() + "/lit.png";
  ASSERT_TRUE(SaveThroughDialog(studio, lit, lit));
  hostkit::RgbaImage before, after;
  std::string error;
  ASSERT_TRUE(hostkit::ReadPngFile(Example("scene.png"), before, error));
  ASSERT_TRUE(hostkit::ReadPngFile(lit, after, error));

  studio.Keys("s");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Number("split") > 0; }));
  // Which image the screen shows at image row y, left and right of the line.
  auto sides = [&](int y, int &beforeLeft, int &afterRight, int &wrong) {
    hostkit::RgbaImage shot;
    beforeLeft = afterRight = wrong = 0;
    if (!studio.Screenshot(shot)) return;
    const Probe &p = studio.Last();
    const double zoom = p.Number("canvas", 2), line = p.Number("split");
    for (int x = 2; x < before.Width; x += 4) {
      const uint8_t *b = PixelAt(before, x, y), *a = PixelAt(after, x, y);
      const double sx = p.Number("canvas", 0) + (x + 0.5) * zoom;
      if (b[3] != 255 || std::fabs(sx - line) < 4 || std::equal(a, a + 3, b)) continue;
      const uint8_t *got = PixelAt(shot, int(sx), int(p.Number("canvas", 1) + (y + 0.5) * zoom));
      const uint8_t *want = sx < line ? b : a;
      if (!std::equal(got, got + 3, want))
        ++wrong;
      else
        ++(sx < line ? beforeLeft : afterRight);
    }
  };
  // The line is dragged along a row of the image far from the light's
  // handle: first to the image's middle column, then further left.
  auto dragLineTo = [&](int column) {
    const double line = studio.Last().Number("split");
    int tx, ty;
    studio.ImagePixelOnScreen(column, 200, tx, ty);
    studio.Drag(int(line), ty, tx, ty);
    return studio.WaitFor([&](const Probe &p) { return std::fabs(p.Number("split") - tx) < 3; });
  };
  ASSERT_TRUE(dragLineTo(128)) << "the line did not follow the drag";
  int left = 0, right = 0, wrong = 0;
  sides(200, left, right, wrong);
  EXPECT_GT(left, 3);
  EXPECT_GT(right, 3);
  EXPECT_EQ(wrong, 0);
  ASSERT_TRUE(dragLineTo(64)) << "the line did not follow the second drag";
  int left2 = 0, right2 = 0;
  sides(200, left2, right2, wrong);
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(left2, left);
  EXPECT_GT(right2, right);
  EXPECT_EQ(studio.Last().Number("light", 0), 60) << "the drag moved the light";
  EXPECT_EQ(studio.Quit(), 0);
}
