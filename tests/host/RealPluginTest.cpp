// The product library loaded by path, as the host loads it, and driven only
// through its entry points, the panel and the host's services: open, About,
// the panel's round trip through the preference store, and an Apply.
#include "hostkit/HostSession.h"
#include "platform/toolbox/ToolboxUser.h"
#include "tests/common/HostCommands.h"
#include "settings/PanelItems.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using hostkit::HostImage;
using hostkit::HostSession;
using hostkit::PluginLibrary;

namespace {

// The library is a member of the fixture and the sessions are locals of the test bodies, so each
// session built from Library.Entry() is destroyed before the library it calls into. The toolbox
// state is shared by the whole process, hence the reset on both sides of a test.
struct RealPlugin : ::testing::Test {
  PluginLibrary Library;
  void SetUp() override {
    TBUReset();
    std::string error;
    // A fatal failure here makes the framework skip the test body, so no test runs with an empty
    // entry table.
    ASSERT_TRUE(Library.Load(SOLVANE_PLUGIN_FILE, error)) << error;
  }
  void TearDown() override {
    // Escape is set through the class, not through a session, so it would stay pressed for later
    // tests if a failed ASSERT left a test early.
    HostSession::PressEscape(false);
    TBUReset();
  }
};

// An opaque square on a transparent ground: the light has edges to find.
HostImage Square(int32_t width, int32_t height) {
  HostImage image = HostImage::Filled(width, height, 0);
  // Integer division sets the edges and the upper bounds are exclusive: a 40 by 30 image gets
  // columns 10 to 29 and rows 7 to 21.
  for (int32_t y = height / 4; y < height * 3 / 4; ++y)
    for (int32_t x = width / 4; x < width * 3 / 4; ++x) {
      uint8_t *p = image.PixelAt(x, y);
      p[0] = 40, p[1] = 80, p[2] = 120, p[3] = 255;
    }
  return image;
}

} // namespace

TEST_F(RealPlugin, OpensShowsItsAboutBoxAndCloses) {
  HostSession session(Library.Entry());
  ASSERT_EQ(session.Open(), 1);
  std::string problem;
  EXPECT_TRUE(session.VerifyOpened(problem)) << problem;
  EXPECT_EQ(session.PluginNameText(), "Solvane");
  session.About();
  // rfind with position 0 can match only at the start, so this is a prefix test and the rest of
  // the About text is free to change.
  EXPECT_EQ(std::string(TBULastAboutText()).rfind("Solvane V1.20", 0), 0u) << TBULastAboutText();
  EXPECT_EQ(session.Close(), 1);
  EXPECT_EQ(session.Record().PluginData, nullptr);
}

TEST_F(RealPlugin, PanelSettingsTravelThroughThePreferenceStore) {
  HostSession session(Library.Entry());
  session.SetImage(Square(40, 30));
  ASSERT_EQ(session.Open(), 1);
  ASSERT_EQ(session.Parameters(), 1);
  ASSERT_NE(session.Panel(), nullptr);
  EXPECT_EQ(session.UserType(ItemStrength, "55"), 1);
  EXPECT_EQ(session.UserClosePanel(1), 1);
  EXPECT_EQ(session.Panel(), nullptr);
  EXPECT_EQ(session.Preferences().Get("Solvane", "FORCE"), "55");
  EXPECT_EQ(session.Preferences().Get("Solvane", "WASOPEN"), "YES");
  EXPECT_EQ(session.Close(), 1);

  // The next run of the host opens the panel again by itself.
  HostSession next(Library.Entry());
  next.SetImage(Square(40, 30));
  // The store must be in place before Open, because Open itself brings the panel back when WASOPEN
  // reads YES. Copying it stands in for the preferences kept between two runs of the host.
  next.Preferences() = session.Preferences();
  ASSERT_EQ(next.Open(), 1);
  ASSERT_NE(next.Panel(), nullptr);
  next.UserClosePanel(0);
  EXPECT_EQ(next.Preferences().Get("Solvane", "WASOPEN"), "NO");
  next.Close();
}

TEST_F(RealPlugin, ApplyRendersTheImageAndWritesTheStatusLine) {
  HostSession session(Library.Entry());
  session.SetProcessorCount(4);
  session.SetImage(Square(64, 48));
  // This has to be a copy: Apply changes the session's image, and a reference would compare the
  // result with itself.
  const HostImage before = session.Image();
  ASSERT_EQ(session.Open(), 1);
  ASSERT_EQ(session.Parameters(), 1);
  // With a fade, everything beyond the light's small circle turns black.
  ASSERT_EQ(session.UserType(ItemFalloff, "10"), 1);
  ASSERT_EQ(session.UserCheck(ItemFade, 1), 1);
  // Drops the redraws caused by opening the panel and editing its items, so those found below come
  // from the Apply.
  session.ClearRedraws();
  EXPECT_EQ(session.UserClick(ItemApply), 1);
  ASSERT_EQ(session.Applies().size(), 1u);
  EXPECT_EQ(session.Applies()[0].WorkResults, (std::vector<int32_t>{1}));
  EXPECT_NE(session.Image().Pixels, before.Pixels);
  EXPECT_FALSE(session.Redraws().empty());
  std::optional<hostkit::PanelText> status = session.PanelTextAt(5, 260);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->Text.rfind("Frame time : ", 0), 0u) << status->Text;
  session.UserClosePanel(0);
  EXPECT_EQ(session.Close(), 1);
}

TEST_F(RealPlugin, BandsOnManyThreadsGiveTheBytesOfOneBand) {
  // Runs one whole session with the given host version, threads and band sizes and returns the
  // rendered bytes. Only EXPECT checks are used inside, since an ASSERT returns without a value
  // and cannot stand in a lambda that returns one.
  auto render = [&](int32_t major, int32_t minor, int32_t threads, std::vector<int32_t> bands) {
    TBUReset();
    HostSession session(Library.Entry());
    session.SetHostVersion(major, minor);
    session.SetProcessorCount(threads);
    session.SetBandSizes(std::move(bands));
    // 61 is a prime number of rows, so no thread count used below divides the image evenly.
    session.SetImage(Square(97, 61));
    const std::vector<uint8_t> source = session.Image().Pixels;
    EXPECT_EQ(session.Open(), 1);
    EXPECT_EQ(session.Parameters(), 1);
    // Every step of the pass: edges, fade, haze and shadow rays.
    EXPECT_EQ(session.UserType(ItemLightX, "3"), 1);
    EXPECT_EQ(session.UserType(ItemFalloff, "70"), 1);
    EXPECT_EQ(session.UserCheck(ItemLighted, 1), 1);
    EXPECT_EQ(session.UserCheck(ItemShaded, 1), 1);
    EXPECT_EQ(session.UserCheck(ItemFade, 1), 1);
    EXPECT_EQ(session.UserCheck(ItemHaze, 1), 1);
    EXPECT_EQ(session.UserCheck(ItemRaytracing, 1), 1);
    session.UserClick(ItemApply);
    session.UserClosePanel(0);
    session.Close();
    // Without this check, runs that all left the image alone would compare equal and the test
    // would pass for nothing.
    EXPECT_NE(session.Image().Pixels, source) << "nothing was lit";
    // The plug-in asks for service 968 when its system reports several
    // processors and the host is above 5.0.
    if (major > 5 && std::thread::hardware_concurrency() > 1) {
      // Shows that the banded path was really taken: one request to the host, split into at least
      // two bands. Otherwise the comparison could be between two renderings made in one go.
      EXPECT_EQ(session.JournalOf(ServiceRunOnAllProcessors).size(), 1u);
      EXPECT_GE(session.LastBands().size(), 2u);
    }
    return session.Image().Pixels;
  };
  // A host of version 5.0 offers no service 968: the plug-in renders in one go.
  const std::vector<uint8_t> single = render(5, 0, 1, {});
  EXPECT_EQ(render(6, 0, 2, {}), single);
  EXPECT_EQ(render(6, 0, 3, {1, 5, 2}), single);
  EXPECT_EQ(render(6, 0, 8, {1}), single);
  EXPECT_EQ(render(6, 0, 15, {7, 1}), single);
}

TEST_F(RealPlugin, SequenceFollowsTheRecordedStroke) {
  HostSession session(Library.Entry());
  session.SetImage(Square(32, 32));
  session.SetStroke({{10, 10}, {50, 30}});
  std::vector<double> lightX;
  session.SetSequence(
      4,
      [](int32_t, HostImage &image) {
        // Every frame starts from a fresh square, so the light of one frame is not rendered on top
        // of the last.
        image = Square(32, 32);
        return true;
      },
      [&](int32_t, const HostImage &, int32_t) {
        // The X box shows where PI_Start put the light for this frame.
        char text[64] = "";
        TBUItemValueText(session.Panel(), ItemLightX, text, sizeof text);
        lightX.push_back(std::stod(text));
      });
  ASSERT_EQ(session.Open(), 1);
  ASSERT_EQ(session.Parameters(), 1);
  ASSERT_EQ(session.UserChoosePopupValue(ItemPath, 1), 1);
  ASSERT_EQ(session.UserCheck(ItemFade, 1), 1);
  ASSERT_EQ(session.UserClick(ItemApply), 1);
  ASSERT_EQ(session.Applies().size(), 1u);
  const hostkit::ApplyRecord &run = session.Applies()[0];
  EXPECT_EQ(run.SequenceStartResult, 1);
  EXPECT_EQ(run.FramesRendered, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(run.WorkResults, (std::vector<int32_t>{1, 1, 1, 1}));
  // Four frames over a stroke of two points ask for the indices 0, 0.25, 0.5 and 0.75, so the last
  // point itself is not reached.
  const std::vector<std::string> points = CommandsStartingWith(session, "TV_StrokePoint");
  EXPECT_EQ(points,
            (std::vector<std::string>{"TV_StrokePoint 0.000000", "TV_StrokePoint 0.250000",
                                      "TV_StrokePoint 0.500000", "TV_StrokePoint 0.750000"}));
  // The host interpolates between the points: at index 0.25 the x is 10 + 0.25 * (50 - 10) = 20,
  // which the plug-in must have put into the panel before the frame was saved.
  EXPECT_EQ(lightX, (std::vector<double>{10, 20, 30, 40}));
  std::optional<hostkit::PanelText> left = session.PanelTextAt(150, 260);
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->Text.rfind("Time left : ", 0), 0u) << left->Text;
  session.UserClosePanel(0);
  session.Close();
}

TEST_F(RealPlugin, SequenceWithoutAStrokeIsRefused) {
  HostSession session(Library.Entry());
  session.SetImage(Square(8, 8));
  session.SetSequence(3, [](int32_t, HostImage &image) {
    image = Square(8, 8);
    return true;
  });
  ASSERT_EQ(session.Open(), 1);
  ASSERT_EQ(session.Parameters(), 1);
  ASSERT_EQ(session.UserChoosePopupValue(ItemPath, 1), 1);
  ASSERT_EQ(session.UserCheck(ItemFade, 1), 1);
  session.UserClick(ItemApply);
  ASSERT_EQ(session.Applies().size(), 1u);
  // No stroke was set, so the start of the sequence answers 0 and the host renders no frame, yet
  // the Apply is still recorded and the user gets one message.
  EXPECT_EQ(session.Applies()[0].SequenceStartResult, 0);
  EXPECT_TRUE(session.Applies()[0].FramesRendered.empty());
  EXPECT_EQ(session.ShownMessages(), (std::vector<std::string>{"No stroke recorded !\n"}));
  session.UserClosePanel(0);
  session.Close();
}

TEST_F(RealPlugin, EscapePressedMidFrameStopsTheBands) {
  HostSession session(Library.Entry());
  session.SetProcessorCount(3);
  session.SetBandSizes({1});
  session.SetImage(Square(40, 60));
  // Atomic because the hook may be entered from several band threads at once.
  std::atomic<int32_t> started{0};
  session.SetBandHook([&](const HostSession::Band &) {
    // fetch_add returns the count before the addition, so the sixth band to start presses Escape,
    // and exactly one band does so.
    if (started.fetch_add(1) == 5) HostSession::PressEscape(true);
  });
  ASSERT_EQ(session.Open(), 1);
  ASSERT_EQ(session.Parameters(), 1);
  ASSERT_EQ(session.UserCheck(ItemFade, 1), 1);
  session.UserClick(ItemApply);
  // Released before the first ASSERT that follows, so the key no longer affects the rest of the
  // session, such as closing the panel.
  HostSession::PressEscape(false);
  ASSERT_EQ(session.Applies().size(), 1u);
  // On a machine with one processor the plug-in does not ask for the service; then no band runs,
  // the hook never presses Escape and there is no stop to check.
  if (!session.JournalOf(ServiceRunOnAllProcessors).empty()) {
    EXPECT_EQ(session.Applies()[0].WorkResults, (std::vector<int32_t>{0}));
    int32_t stopped = 0;
    for (const HostSession::Band &band : session.LastBands())
      stopped += band.Result == 0;
    // How many bands stop depends on thread timing, so only the presence of a band that answered 0
    // is required. One such band is enough for the whole pass to answer 0.
    EXPECT_GT(stopped, 0);
  }
  // The status line is written all the same.
  EXPECT_TRUE(session.PanelTextAt(5, 260).has_value());
  session.UserClosePanel(0);
  session.Close();
}
