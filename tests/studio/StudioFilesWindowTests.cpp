// The studio's files as a user meets them: the title names the image and
// marks lit results not saved, a save says where it went, quitting asks
// while results are unsaved, and the recent entries open again next time.
#include "tests/studio/WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace studiotest;

namespace {

class StudioFilesWindowTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Running()) << "Xvfb did not start"; }
  XServer Server;
};

} // namespace

TEST_F(StudioFilesWindowTest, TitleMarksUnsavedResultsAndQuittingAsks) {
  Studio studio(Server, {Example("star.png"), "--light", "30,30"});
  ASSERT_TRUE(WaitPanel(studio));
  EXPECT_EQ(studio.WindowTitle(), "star.png - Solvane Studio");
  studio.ClickItem(10); // Lighted: Live lights the frame
  ASSERT_TRUE(studio.WaitFor(
      [](const Probe &p) { return p.Word("unsaved") == "1" && p.Word("idle") == "1"; }));
  EXPECT_EQ(studio.WindowTitle(), "*star.png - Solvane Studio");
  // Quitting asks; Escape keeps the studio and its results.
  studio.Keys("ctrl+q");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "quit"; }))
      << "no question before losing the lit results";
  studio.Keys("Escape");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }));
  ASSERT_TRUE(studio.Alive());
  // Saved: the notice says where, the mark goes, and quitting asks nothing.
  const std::string saved = studio.Folder() + "/star-lit.png";
  ASSERT_TRUE(SaveThroughDialog(studio, saved, saved));
  ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
    return p.Line("notice") == "Saved " + saved && p.Word("unsaved") == "0";
  })) << studio.Last().Line("notice");
  EXPECT_EQ(studio.WindowTitle(), "star.png - Solvane Studio");
  studio.Keys("ctrl+q");
  EXPECT_EQ(studio.WaitExit(), 0) << "the studio asked although everything was saved";
}

TEST_F(StudioFilesWindowTest, RecentEntriesOpenAgainInTheNextRun) {
  // The store lives in the first run's folder, which goes with it.
  Studio first(Server, {Example("orb.png")});
  ASSERT_TRUE(WaitPanel(first));
  const std::string prefs = first.PreferencesPath();
  EXPECT_EQ(first.Quit(), 0);
  {
    Studio second(Server, {Example("sequence/frame00.png"), Example("sequence/frame01.png"),
                           "--prefs", prefs});
    ASSERT_TRUE(WaitPanel(second));
    EXPECT_EQ(second.Quit(), 0);
  }
  Studio third(Server, {"--prefs", prefs});
  ASSERT_TRUE(third.WaitFor([](const Probe &p) { return p.Line("recent") == "2 2 1"; }))
      << third.Last().Line("recent");
  ASSERT_TRUE(third.ClickControl("recent"));
  ASSERT_TRUE(third.ClickControl("recent1")); // the older entry: orb.png
  ASSERT_TRUE(third.WaitFor([](const Probe &p) {
    return p.Word("frames") == "1" && p.Word("idle") == "1";
  })) << "the recent entry did not open";
  EXPECT_EQ(third.WindowTitle(), "orb.png - Solvane Studio");
  // Opened again, it is the latest entry now.
  ASSERT_TRUE(third.WaitFor([](const Probe &p) { return p.Line("recent") == "2 1 2"; }));
  EXPECT_EQ(third.Quit(), 0);
}

// Files dropped on the window as a file manager drops them: frames open as
// a sequence in name order with the stroke beside them, a preset loads
// through the panel's File menu, and anything else is named in a message.
TEST_F(StudioFilesWindowTest, DroppedFilesOpen) {
  Studio studio(Server, {});
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("panel") == "1"; }));
  ASSERT_TRUE(studio.Drop({Example("sequence/frame02.png"), Example("sequence/frame00.png"),
                           Example("sequence/frame01.png"), Example("sequence/stroke.txt")}))
      << "the window did not take the drop";
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Word("frames") == "3" && p.Number("stroke") > 0 && p.Word("idle") == "1";
  })) << studio.Last().Line("frames");
  EXPECT_EQ(studio.WindowTitle(), "frame00.png +2 - Solvane Studio") << "not in name order";
  // combined.light ticks Lighted (as solvane preset show tells).
  ASSERT_EQ(studio.Last().Items.at(10).Value, "0");
  ASSERT_TRUE(studio.Drop({Example("combined.light")}));
  ASSERT_TRUE(WaitItemValue(studio, 10, "1")) << "the preset did not load";
  ASSERT_TRUE(studio.Drop({Example("star.png"), SourceDir() + "/README.md"}));
  ASSERT_TRUE(studio.WaitFor(
      [](const Probe &p) { return p.Word("frames") == "1" && p.Word("modal") == "message"; }));
  EXPECT_NE(studio.Last().Line("modaltext").find("README.md"), std::string::npos);
  studio.Keys("Return");
  EXPECT_EQ(studio.Quit(), 0);
}
