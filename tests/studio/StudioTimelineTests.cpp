// The timeline as an animator uses it, and the shortcuts overlay: the light's
// handle where the stroke puts it on the shown frame, a playback rate kept
// from run to run, the onion skin of the neighbouring frames, and F1 or ?
// for every key, in the studio's language.
#include "tests/studio/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace studiotest;

namespace {

class StudioTimelineTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Running()) << "Xvfb did not start"; }
  XServer Server;
};

bool GoToFrame(Studio &studio, int frame) {
  if (!studio.WaitFor([](const Probe &p) { return p.Controls.count("frameslider") != 0; }))
    return false;
  const ProbeItem slider = studio.Last().Controls.at("frameslider");
  const int frames = int(studio.Last().Number("frames"));
  studio.Click(int(slider.X + (frame + 0.5) / frames * slider.Width), int(slider.CentreY()));
  return studio.WaitFor(
      [&](const Probe &p) { return int(p.Number("frames", 1)) == frame && p.Word("idle") == "1"; });
}

// Screen pixels of the canvas over the image, one in four each way.
std::vector<uint8_t> CanvasPixels(Studio &studio) {
  hostkit::RgbaImage shot;
  if (!studio.Screenshot(shot)) return {};
  const Probe &p = studio.Last();
  const double zoom = p.Number("canvas", 2);
  std::vector<uint8_t> pixels;
  for (int y = 1; y < 64; y += 4)
    for (int x = 1; x < 96; x += 4) {
      const uint8_t *got = PixelAt(shot, int(p.Number("canvas", 0) + (x + 0.5) * zoom),
                                   int(p.Number("canvas", 1) + (y + 0.5) * zoom));
      pixels.insert(pixels.end(), got, got + 3);
    }
  return pixels;
}

} // namespace

// With Path = Stroke the handle sits where the plug-in puts the light for
// the shown frame: after the sequence is rendered the plug-in's X and Y hold
// the last frame's place, which the handle on the last frame must match.
TEST_F(StudioTimelineTest, StrokeHandleIsWhereThePlugInPutsTheLight) {
  std::vector<std::string> arguments = SequenceFrames();
  arguments.insert(arguments.end(), {"--stroke", Example("sequence/stroke.txt")});
  Studio studio(Server, arguments);
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_TRUE(StrokePathAndLighted(studio));
  studio.ClickItem(8); // the whole sequence; it ends on its last frame
  ASSERT_TRUE(studio.WaitFor(
      [](const Probe &p) { return p.Word("idle") == "1" && p.Word("frames", 2) == "8"; }));
  ASSERT_TRUE(GoToFrame(studio, 7));
  const Probe last = studio.Last();
  ASSERT_FALSE(last.Line("strokelight").empty()) << "no handle on the stroke";
  EXPECT_NEAR(last.Number("strokelight", 0), std::stod(last.Items.at(2).Value), 0.006);
  EXPECT_NEAR(last.Number("strokelight", 1), std::stod(last.Items.at(3).Value), 0.006);
  // Each frame its own place, the first at the stroke's start; and the
  // handle is drawn there.
  ASSERT_TRUE(GoToFrame(studio, 0));
  const Probe first = studio.Last();
  EXPECT_NE(first.Line("strokelight"), last.Line("strokelight"));
  std::ifstream stroke(Example("sequence/stroke.txt"));
  double x0 = 0, y0 = 0;
  stroke >> x0 >> y0;
  EXPECT_NEAR(first.Number("strokelight", 0), x0, 1e-4);
  EXPECT_NEAR(first.Number("strokelight", 1), y0, 1e-4);
  hostkit::RgbaImage shot;
  ASSERT_TRUE(studio.Screenshot(shot));
  const double zoom = first.Number("canvas", 2);
  const int hx = int(first.Number("canvas", 0) + (x0 + 0.5) * zoom);
  const int hy = int(first.Number("canvas", 1) + (y0 + 0.5) * zoom);
  EXPECT_GT(int(PixelAt(shot, hx, hy)[0]) + PixelAt(shot, hx, hy)[1] + PixelAt(shot, hx, hy)[2],
            600)
      << "no handle's centre at the stroke's first point";
  EXPECT_EQ(studio.Quit(), 0);
}

// Frames advance at the rate set, measured against each other in one run:
// 3 frames a second steps far fewer frames than 30 in the same time. The
// rate is kept for the next run.
TEST_F(StudioTimelineTest, PlaybackRateIsKept) {
  Studio studio(Server, SequenceFrames());
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("fps") == "12"; }));
  auto setRate = [&](const std::string &rate) {
    const ProbeItem box = studio.Last().Controls.at("fps");
    studio.Click(int(box.X + 16), int(box.CentreY()));
    studio.TypeOver(rate);
    return studio.WaitFor([&](const Probe &p) { return p.Word("fps") == rate; });
  };
  // Frames stepped while playing for a while, counted from the probe.
  auto stepsIn = [&](double seconds) {
    studio.Keys("space");
    int steps = 0, last = int(studio.Last().Number("frames", 1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      studio.WaitFor([&](const Probe &p) { return int(p.Number("frames", 1)) != last; }, 0.05);
      const int now = int(studio.Last().Number("frames", 1));
      if (now != last) ++steps;
      last = now;
    }
    studio.Keys("space");
    return steps;
  };
  ASSERT_TRUE(setRate("3"));
  const int slow = stepsIn(2.5);
  ASSERT_TRUE(setRate("30"));
  const int fast = stepsIn(2.5);
  EXPECT_GE(slow, 3);
  EXPECT_GT(fast, 3 * slow) << slow << " steps at 3 a second, " << fast << " at 30";
  EXPECT_EQ(studio.Quit(), 0);
  EXPECT_EQ(PreferenceValue(studio.PreferencesPath(), "Studio", "FPS"), "30");
  Studio again(Server, {Example("sequence/frame00.png"), Example("sequence/frame01.png"), "--prefs",
                        studio.PreferencesPath()});
  EXPECT_TRUE(again.WaitFor([](const Probe &p) { return p.Word("fps") == "30"; }));
  EXPECT_EQ(again.Quit(), 0);
}

// The onion skin shows the neighbours faintly: on, the canvas differs where
// the sprite moved; off, it is exactly as before; on the first frame there
// is only the next one.
TEST_F(StudioTimelineTest, OnionSkinShowsTheNeighbours) {
  Studio studio(Server, SequenceFrames());
  ASSERT_TRUE(WaitPanel(studio));
  studio.Keys("l"); // Live off: the frames as read
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("live") == "0"; }));
  ASSERT_TRUE(GoToFrame(studio, 3));
  const std::vector<uint8_t> plain = CanvasPixels(studio);
  ASSERT_FALSE(plain.empty());
  ASSERT_TRUE(studio.ClickControl("onion"));
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Line("onion") == "1 1 1"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<uint8_t> skinned = CanvasPixels(studio);
  size_t differ = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    differ += plain[i] != skinned[i];
  EXPECT_GT(differ, 20u) << "the neighbours do not show";
  EXPECT_LT(differ, plain.size() / 2) << "more than the neighbours changed";
  ASSERT_TRUE(GoToFrame(studio, 0));
  EXPECT_TRUE(studio.WaitFor([](const Probe &p) { return p.Line("onion") == "1 0 1"; }));
  ASSERT_TRUE(GoToFrame(studio, 3));
  studio.Keys("o"); // off again
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("onion") == "0"; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(CanvasPixels(studio), plain);
  EXPECT_EQ(studio.Quit(), 0);
}

// F1 and ? open the list of keys, Escape closes it; with --lang fr the
// studio's own texts are French, the plug-in's panel too.
TEST_F(StudioTimelineTest, ShortcutsOverlayAndFrenchTexts) {
  for (const char *language : {"en", "fr"}) {
    Studio studio(Server, {Example("star.png"), "--lang", language});
    ASSERT_TRUE(WaitPanel(studio));
    studio.Keys("F1");
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
      return p.Word("shortcuts") == "1" && p.Controls.count("shortcuts") != 0;
    })) << language;
    hostkit::RgbaImage shot;
    ASSERT_TRUE(studio.Screenshot(shot));
    const ProbeItem box = studio.Last().Controls.at("shortcuts");
    EXPECT_GT(box.Height, 300) << "the list is not shown in full";
    studio.Keys("Escape");
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("shortcuts") == "0"; }));
    studio.Keys("question");
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("shortcuts") == "1"; }))
        << "? did not open the shortcuts";
    studio.Keys("question");
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("shortcuts") == "0"; }));
    // The toolbar's own text, from the probe's controls' neighbours: Copy.
    ASSERT_TRUE(studio.ClickControl("copycommand"));
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("notice") != "-"; }));
    EXPECT_EQ(studio.Last().Line("notice"), std::string(language) == "fr"
                                                ? "Ligne de commande de ce rendu copi\xc3\xa9"
                                                  "e"
                                                : "Copied the command line that gives this render");
    EXPECT_EQ(studio.Quit(), 0);
  }
}

// The interface's scale: Ctrl+= makes everything larger (the panel's items
// and the studio's own controls alike), the font is made at its new size
// (as sharp as at the first), the store keeps the scale, --ui-scale sets it.
TEST_F(StudioTimelineTest, UiScaleGrowsEverythingWithSharpFonts) {
  Studio studio(Server, {Example("star.png")});
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("scale") == "1.00"; }));
  const float box = studio.Last().Items.at(2).Height;
  const float undo = studio.Last().Controls.at("undo").Height;
  const double font = studio.Last().Number("font");
  studio.Keys("ctrl+equal ctrl+equal ctrl+equal ctrl+equal");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Line("scale") == "2.00 2.00"; }))
      << studio.Last().Line("scale");
  ASSERT_TRUE(WaitPanel(studio));
  const Probe &p = studio.Last();
  EXPECT_NEAR(p.Items.at(2).Height, 2 * box, 2);
  EXPECT_NEAR(p.Controls.at("undo").Height, 2 * undo, 3);
  EXPECT_NEAR(p.Number("font"), 2 * font, 0.5) << "the font was not made at its new size";
  EXPECT_EQ(p.Number("font", 0), p.Number("font", 1)) << "the font is a scaled bitmap";
  EXPECT_EQ(studio.Quit(), 0);
  EXPECT_EQ(PreferenceValue(studio.PreferencesPath(), "Studio", "UISCALE"), "2.00");
  {
    Studio again(Server, {Example("star.png"), "--prefs", studio.PreferencesPath()});
    EXPECT_TRUE(again.WaitFor([](const Probe &q) { return q.Line("scale") == "2.00 2.00"; }));
    EXPECT_EQ(again.Quit(), 0);
  }
  Studio given(Server, {Example("star.png"), "--ui-scale", "1.5"});
  EXPECT_TRUE(given.WaitFor([](const Probe &q) { return q.Line("scale") == "1.50 1.50"; }));
  EXPECT_EQ(given.Quit(), 0);
}

// A screen that states 192 dots per inch (as a HiDPI screen does) doubles the
// interface from the start, its font made at twice the size; the user's
// scale comes on top.
TEST(StudioHiDpi, TheScreensResolutionScalesTheInterface) {
  XServer screen(1600, 1000, 192);
  ASSERT_TRUE(screen.Running());
  Studio studio(screen, {Example("star.png"), "--ui-scale", "1.25"});
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Line("scale") == "2.50 1.25"; }))
      << studio.Last().Line("scale");
  EXPECT_EQ(studio.Last().Line("font"), "37.5 37.5");
  EXPECT_NEAR(studio.Last().Items.at(2).Height, 16 * 1.5 * 2.5, 2);
  EXPECT_EQ(studio.Quit(), 0);
}
