// The host's messages to PI_Msg, the placing of the light on the canvas with
// its marker, and the Set, Apply and Colors buttons, driven as the host and
// the user would.
#include "tests/panel/PanelSession.h"

#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "panel/PanelEvents.h"
#include "panel/PanelLayout.h"
#include "settings/RenderSettings.h"

#include <cmath>
#include <cstdio>

#include <ostream>

namespace {

using paneltest::PanelSession;

// Builds one expected command. Mode 1 draws a line and mode 0 takes it away. Five 32-bit numbers
// need at most 72 characters with the command name, so the buffer cannot cut the text short.
std::string Ghost(int32_t mode, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  char text[128];
  std::snprintf(text, sizeof text, "tv_ghostline %d %d %d %d %d", mode, x1, y1, x2, y2);
  return text;
}

// The marker worked out from its geometry: a cross of half-size 5, then a
// circle of 20-degree chords starting with a zero-length one at 0 degrees.
std::vector<std::string> ExpectedMarker(int32_t mode, int32_t x, int32_t y, int32_t r) {
  const double radiansPerDegree = 3.14159265359 / 180.0;
  // The whole sum is truncated, not the offset alone. With x = 320, r = 250 and d = 200, 320 -
  // 85.5 gives 234, while truncating the offset first would give 235.
  auto px = [&](int32_t d) { return int32_t(x + r * std::sin(d * radiansPerDegree)); };
  auto py = [&](int32_t d) { return int32_t(y + r * std::cos(d * radiansPerDegree)); };
  std::vector<std::string> out = {Ghost(mode, x - 5, y, x + 5, y), Ghost(mode, x, y - 5, x, y + 5),
                                  Ghost(mode, px(0), py(0), px(0), py(0))};
  // These 17 chords start at 0, 20, ... 320 degrees. With the cross's two lines, the zero-length
  // chord and the closing one, a marker makes 21 commands.
  for (int32_t d = 0; d < 340; d += 20)
    out.push_back(Ghost(mode, px(d), py(d), px(d + 20), py(d + 20)));
  // The closing chord goes back to P(0) itself instead of computing 360 degrees, so that the
  // circle ends exactly where it started.
  out.push_back(Ghost(mode, px(340), py(340), px(0), py(0)));
  return out;
}

// Takes the first list by value, so the caller's list is left as it was. The order matters: the
// tests put the removed marker before the new one.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Adds to the session the ways to send a message, to click without delivery, and to read only the
// ghost lines drawn since the last look.
struct PanelEvents : PanelSession {
  int32_t Window() const { return Host.PanelWindow(); }
  int32_t Send(int32_t code, std::vector<int32_t> data = {}) {
    // Pads the block to eight words with zeros, so a handler that reads further than the test's
    // own words finds zeros. More than eight words would be cut.
    data.resize(8, 0);
    return Host.Msg(code, Window(), data.data());
  }
  // Clicks without letting the host deliver what it queues in answer.
  int32_t ClickOnly(int32_t item) { return TBUClick(Host.Panel(), item); }
  // The number of ghost commands already handed out by NewGhosts.
  size_t GhostMark = 0;
  // Returns the commands added since the previous call and moves the mark to the end. A call whose
  // result is dropped therefore discards what came before the step under test. The full list must
  // not have become shorter between two calls.
  std::vector<std::string> NewGhosts() {
    std::vector<std::string> all = GhostCommands();
    std::vector<std::string> fresh(all.begin() + std::ptrdiff_t(GhostMark), all.end());
    GhostMark = all.size();
    return fresh;
  }
};

// --- PI_Msg -----------------------------------------------------------------

struct HandOnCase {
  // One message code and the single toolbox call it should lead to, besides the dialog lookup that
  // comes with each code.
  int32_t Code;
  const char *Call; // with W for the window; "" when nothing is handed on
};

TEST_F(PanelEvents, MessagesAreHandedToTheToolboxWithTheirWords) {
  OpenPanel();
  // The calls show how many words each code passes on: 100 hands over four, 102 two and no window,
  // 106 the first one followed by the code and zeros. The fifth word, 55, must not turn up in any
  // of them.
  const HandOnCase cases[] = {
      {100, "TBManageOpen W 11 22 33 -44"},
      {102, "TBStoreDialog 11 22"},
      {106, "TBManageBoxes W 11 106 0 0 0"},
      {200, "TBManageBoxes W 11 200 22 33 44"},
      {201, "TBManageBoxes W 11 201 22 33 44"},
      {202, "TBManageBoxes W 11 202 22 33 44"},
      {212, "TBManageMiniSliders W 11 212"},
      {211, ""},
      {103, ""},
      {5000, ""},
  };
  const std::string window = std::to_string(Window());
  for (const HandOnCase &c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.Code));
    TBUClearCalls();
    // Both records are emptied for each case, so that neither the opening of the panel nor the
    // previous code is counted.
    Host.ClearJournal();
    EXPECT_EQ(Send(c.Code, {11, 22, 33, -44, 55}), 1);
    // The dialog is looked up from the window first, even for codes that hand nothing on, such as
    // 103 and 5000.
    std::vector<std::string> expected = {"TBFindDialog " + window + " 0"};
    std::string call = c.Call;
    if (!call.empty()) {
      // The blanks on both sides make only the lone placeholder match. TBStoreDialog takes no
      // window, so its text stays unchanged.
      const size_t w = call.find(" W ");
      if (w != std::string::npos) call.replace(w, 3, " " + window + " ");
      expected.push_back(call);
    }
    std::vector<std::string> calls;
    for (int32_t k = 0; k < TBUCallCount(); ++k)
      calls.push_back(TBUCallAt(k));
    EXPECT_EQ(calls, expected);
    // The toolbox is the only one called: none of these codes may lead to a host service.
    EXPECT_TRUE(Host.Journal().empty());
  }
}

TEST_F(PanelEvents, CanvasPositionIsSixteenSixteenFixedPoint) {
  OpenPanel();
  // Counts are taken before the message and compared as differences, since opening the panel may
  // already have redisplayed the boxes.
  const int32_t xBefore = Item(ItemLightX).RedisplayCount;
  const int32_t yBefore = Item(ItemLightY).RedisplayCount;
  // The words are divided by 65536: 6553600 gives 100, and -32768 gives -0.5, so sign and fraction
  // both survive.
  EXPECT_EQ(Send(1002, {6553600, -32768}), 1);
  EXPECT_EQ(Settings.LightX, 100.0);
  EXPECT_EQ(Settings.LightY, -0.5);
  EXPECT_EQ(Item(ItemLightX).RedisplayCount, xBefore + 1);
  EXPECT_EQ(Item(ItemLightY).RedisplayCount, yBefore + 1);
  // Not picking: the marker state only follows.
  EXPECT_TRUE(GhostCommands().empty());
  EXPECT_EQ(MarkerX, 100.0);
  EXPECT_EQ(MarkerY, -0.5);
  EXPECT_EQ(MarkerRadius, 250);
}

TEST_F(PanelEvents, MessageWithoutDataBlockReadsZeros) {
  OpenPanel();
  // Calls the host directly, because Send would put a block of eight zeros in place of the null
  // pointer. The light moves from its opening place to (0, 0).
  EXPECT_EQ(Host.Msg(1002, Window(), nullptr), 1);
  EXPECT_EQ(Settings.LightX, 0.0);
  EXPECT_EQ(Settings.LightY, 0.0);
}

// --- Picking and the marker ------------------------------------------------------

TEST_F(PanelEvents, PickingWalkThrough) {
  OpenPanel(); // light at (320, 240), falloff 250
  NewGhosts();

  // The host's queued answers are left undelivered here, so that the effects of the click alone
  // can be checked.
  ASSERT_EQ(ClickOnly(ItemSet), 1);
  EXPECT_EQ(PickingActive, 1);
  EXPECT_EQ(Item(ItemSet).Selected, 1);
  ASSERT_EQ(Count(328), 1);
  EXPECT_EQ(Host.JournalOf(328)[0].Words, (std::vector<HostWord>{1, 0, 0}));
  // The recorded marker (never drawn yet) goes, the light's one comes.
  EXPECT_EQ(NewGhosts(), Concat(ExpectedMarker(0, 0, 0, 0), ExpectedMarker(1, 320, 240, 250)));

  // The marker is drawn at whole pixels, so (100.75, 50.25) shows at (100, 50). The old marker is
  // removed at its recorded place before the new one is drawn.
  Host.PostCanvasPosition(100.75, 50.25);
  Host.PumpMessages();
  EXPECT_EQ(NewGhosts(), Concat(ExpectedMarker(0, 320, 240, 250), ExpectedMarker(1, 100, 50, 250)));

  // A new falloff takes the marker away with the old radius.
  ASSERT_EQ(Host.UserType(ItemFalloff, "10"), 1);
  EXPECT_EQ(NewGhosts(), Concat(ExpectedMarker(0, 100, 50, 250), ExpectedMarker(1, 100, 50, 10)));

  // Truncation goes toward zero, so -7.5 is drawn at -7 and not at -8.
  ASSERT_EQ(Host.UserType(ItemLightX, "-7.5"), 1);
  EXPECT_EQ(NewGhosts(), Concat(ExpectedMarker(0, 100, 50, 10), ExpectedMarker(1, -7, 50, 10)));

  // Code 110 during picking removes the marker and draws it again at the same place with the same
  // radius.
  Send(110);
  EXPECT_EQ(NewGhosts(), Concat(ExpectedMarker(0, -7, 50, 10), ExpectedMarker(1, -7, 50, 10)));

  // The second click only stops the picking.
  ASSERT_EQ(ClickOnly(ItemSet), 1);
  // Picking ends at once in the plug-in, but the marker stays until the host's answer arrives.
  // That is why no ghost line is expected yet.
  EXPECT_EQ(PickingActive, 0);
  EXPECT_EQ(Count(329), 1);
  EXPECT_EQ(Count(328), 1);
  EXPECT_TRUE(NewGhosts().empty());

  // The host answers with code 1000: the marker goes, the button is released.
  ASSERT_EQ(Host.PumpMessages(), 1);
  EXPECT_EQ(NewGhosts(), ExpectedMarker(0, -7, 50, 10));
  EXPECT_EQ(Item(ItemSet).Selected, 0);

  // Idle: positions are taken, nothing is drawn.
  Host.PostCanvasPosition(3, 4);
  Host.PumpMessages();
  Send(110);
  EXPECT_TRUE(NewGhosts().empty());
  EXPECT_EQ(Settings.LightX, 3.0);
  EXPECT_EQ(MarkerX, 3.0);
  EXPECT_EQ(MarkerY, 4.0);
}

TEST_F(PanelEvents, MarkerCentreTruncatesTowardZero) {
  OpenPanel();
  ASSERT_EQ(Host.UserType(ItemLightX, "10.9"), 1);
  ASSERT_EQ(Host.UserType(ItemLightY, "-3.7"), 1);
  NewGhosts();
  // Code 1000 removes the marker even though no picking was started, which exposes the recorded
  // centre: 10.9 becomes 10, and -3.7 becomes -3, where rounding down would give -4.
  Send(1000);
  EXPECT_EQ(NewGhosts(), ExpectedMarker(0, 10, -3, 250));
}

TEST_F(PanelEvents, ZeroFalloffDrawsCrossAndZeroLengthCircle) {
  OpenPanel();
  // No box nor stored value gives a falloff of 0 any more; the marker still
  // draws one.
  Settings.Falloff = 0;
  NewGhosts();
  ASSERT_EQ(ClickOnly(ItemSet), 1);
  const std::vector<std::string> drawn = NewGhosts();
  // One click sends two markers of 21 commands: the removal of the recorded one, then the light's
  // own. The first 21 are skipped below.
  ASSERT_EQ(drawn.size(), 42u);
  const std::vector<std::string> light(drawn.begin() + 21, drawn.end());
  EXPECT_EQ(light[0], Ghost(1, 315, 240, 325, 240));
  EXPECT_EQ(light[1], Ghost(1, 320, 235, 320, 245));
  // With radius 0 each chord shrinks to the centre, but the commands are still sent. Only the
  // cross, in entries 0 and 1, has any length.
  for (size_t k = 2; k < light.size(); ++k)
    EXPECT_EQ(light[k], Ghost(1, 320, 240, 320, 240)) << k;
}

TEST_F(PanelEvents, MarkerIsTwentyOneCommandsInOrder) {
  // Opens the plug-in without its panel and calls DrawMarker directly, so the list holds this one
  // marker and nothing else. The radius comes from the falloff setting.
  ASSERT_EQ(Host.Open(), 1);
  Settings.Falloff = 100;
  DrawMarker(&Host.Record(), 10, -3, 1);
  const std::vector<std::string> drawn = GhostCommands();
  ASSERT_EQ(drawn.size(), 21u);
  EXPECT_EQ(drawn, ExpectedMarker(1, 10, -3, 100));
  // A few points worked out by hand: P(0) = (10, 97), P(160) = (44, -96),
  // and P(180) = (9, -103): pi taken as 3.14159265359 is a little above pi,
  // so sin 180 degrees is a tiny negative number and 10 - tiny truncates to 9.
  EXPECT_EQ(drawn[2], Ghost(1, 10, 97, 10, 97));
  // The chord starting at d degrees sits at index 3 + d / 20, so the one from 160 to 180 is entry
  // 11. Entry 20 is the closing chord from 340 degrees.
  EXPECT_EQ(drawn[11], Ghost(1, 44, -96, 9, -103));
  EXPECT_EQ(drawn[20], Ghost(1, -24, 90, 10, 97));
  for (const hostkit::JournalEntry &e : Host.JournalOf(139))
    EXPECT_EQ(e.Words.at(1), 0) << "no reply is wanted";
}

// Every way out of picking, and what each sends.
struct LeavePickingCase {
  // Both selects the action in the test body and names the test case.
  const char *Name;
  // Zero only where the host ends the picking itself, as there is then nothing to ask it to stop.
  int32_t StopRequests; // service 329 sent by the plug-in itself
};
// Lets GoogleTest print a case by its name instead of as raw bytes.
void PrintTo(const LeavePickingCase &c, std::ostream *os) { *os << c.Name; }

class LeavePicking : public PanelEvents, public ::testing::WithParamInterface<LeavePickingCase> {};

TEST_P(LeavePicking, EndsPickingOnce) {
  // A render option is stored before the panel opens, because Apply is disabled without one and
  // the Apply case could not be clicked.
  Host.Preferences().Set("Solvane", "GLOW", "1");
  OpenPanel();
  ASSERT_EQ(ClickOnly(ItemSet), 1);
  ASSERT_EQ(PickingActive, 1);
  // Drops the start request of the first click. The later count of 0 for service 328 then proves
  // that no way out starts picking again.
  Host.ClearJournal();
  const std::string name = GetParam().Name;
  if (name == "SetAgain")
    ClickOnly(ItemSet);
  else if (name == "Apply")
    ClickOnly(ItemApply);
  else if (name == "HostEndsIt")
    Send(1000);
  else if (name == "PanelClosed")
    Send(101, {0});
  EXPECT_EQ(PickingActive, 0);
  EXPECT_EQ(Count(329), GetParam().StopRequests);
  EXPECT_EQ(Count(328), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeavePicking,
    ::testing::Values(LeavePickingCase{"SetAgain", 1}, LeavePickingCase{"Apply", 1},
                      LeavePickingCase{"HostEndsIt", 0}, LeavePickingCase{"PanelClosed", 1}),
    [](const ::testing::TestParamInfo<LeavePickingCase> &p) { return std::string(p.param.Name); });

TEST_F(PanelEvents, ApplyWhilePickingStopsPickingBeforeRendering) {
  Host.Preferences().Set("Solvane", "GLOW", "1");
  OpenPanel();
  ASSERT_EQ(ClickOnly(ItemSet), 1);
  Host.ClearJournal();
  ASSERT_EQ(ClickOnly(ItemApply), 1);
  // Keeps only the stop request and the render request, so other services called in between do not
  // disturb the comparison of their order.
  std::vector<int32_t> order;
  for (int32_t s : Services())
    if (s == 329 || s == 130) order.push_back(s);
  EXPECT_EQ(order, (std::vector<int32_t>{329, 130}));
}

// --- Apply -------------------------------------------------------------------

TEST_F(PanelEvents, ApplyWithNoRenderOptionOnlyTellsTheUser) {
  OpenPanel();
  // The button is disabled then; its action is still checked on its own.
  EXPECT_EQ(Host.UserClick(ItemApply), 0);
  // Takes the callback from the toolbox and calls it directly, which gets past the disabled state
  // that made the click above return 0.
  TBUItemInfo apply = Item(ItemApply);
  ASSERT_NE(apply.OnClick, nullptr);
  EXPECT_EQ(apply.OnClick(Host.Panel(), ItemApply), 1);
  EXPECT_EQ(Count(130), 0);
  ASSERT_EQ(Host.ShownMessages().size(), 1u);
  EXPECT_EQ(Host.ShownMessages()[0],
            "You must select at least one of the render options :\nLIGHTED, SHADED, FADE, "
            "VOLUMIC HAZE, LENS FLARE\n");
}

TEST_F(PanelEvents, ApplyWithOnlyHazeRendersWithTheButtonPressed) {
  OpenPanel();
  ASSERT_EQ(Host.UserCheck(ItemHaze, 1), 1);
  // Cleared after the box is ticked, so that the button calls checked below belong to the click on
  // Apply.
  TBUClearCalls();
  ASSERT_EQ(Host.UserClick(ItemApply), 1);
  ASSERT_EQ(Count(130), 1);
  EXPECT_EQ(Host.JournalOf(130)[0].Words, (std::vector<HostWord>{0, 0, 0}));
  EXPECT_EQ(Host.Applies().size(), 1u);
  EXPECT_EQ(ToolboxCalls("TBSelectButton"), (std::vector<std::string>{"TBSelectButton 8"}));
  EXPECT_EQ(ToolboxCalls("TBDeselectButton"), (std::vector<std::string>{"TBDeselectButton 8"}));
  EXPECT_EQ(Item(ItemApply).Selected, 0);
  EXPECT_TRUE(Host.ShownMessages().empty());
}

// --- Colors ------------------------------------------------------------------

TEST_F(PanelEvents, ColorsTakesTheRampAgainAndRedrawsTheFace) {
  OpenPanel();
  // The ramp keeps colours multiplied by alpha: 200 * 128 / 255 gives 100, 100 gives 50 and 50
  // gives 25. Entry 255 is white under alpha 0, so all four of its bytes become 0.
  Host.SetColourRangeEntry(0, 200, 100, 50, 128);
  Host.SetColourRangeEntry(255, 255, 255, 255, 0);
  Host.ClearJournal();
  const int32_t before = Item(ItemColors).RedisplayCount;
  // Opening the panel may already have sent commands, so only those after this point are examined.
  // The click must ask for all 256 entries, in order.
  const size_t commandsBefore = Host.Commands().size();
  ASSERT_EQ(Host.UserClick(ItemColors), 1);
  const std::vector<std::string> all = Host.Commands();
  const std::vector<std::string> grabs(all.begin() + std::ptrdiff_t(commandsBefore), all.end());
  ASSERT_EQ(grabs.size(), 256u);
  for (size_t i = 0; i < grabs.size(); ++i)
    EXPECT_EQ(grabs[i], "tv_rangegrab " + std::to_string(i));
  const FilterRecord &r = Host.Record();
  // The bytes lie in the host's channel order, hence the lookups through the record's indices
  // instead of fixed positions.
  const uint8_t *first = Settings.ColourRamp[0];
  EXPECT_EQ(first[r.RedIndex], 100);
  EXPECT_EQ(first[r.GreenIndex], 50);
  EXPECT_EQ(first[r.BlueIndex], 25);
  EXPECT_EQ(first[r.AlphaIndex], 128);
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(Settings.ColourRamp[255][k], 0);
  EXPECT_EQ(Item(ItemColors).RedisplayCount, before + 1);
  EXPECT_EQ(Count(230), 77);
}

// A ramp whose entries all differ: entry i is red i, green 255 - i, blue 7, alpha 255.
std::string DistinctRampText() {
  std::string text;
  // Room for twelve digits and the terminating zero. The whole text is 256 groups of four
  // three-digit numbers, 3072 characters.
  char group[16];
  for (int32_t i = 0; i < 256; ++i) {
    std::snprintf(group, sizeof group, "%03d%03d%03d%03d", i, 255 - i, 7, 255);
    text += group;
  }
  return text;
}

TEST_F(PanelEvents, ColorsFaceIsOneStripPerColumnAcrossTheRamp) {
  Host.Preferences().Set("Solvane", "COLORS", DistinctRampText());
  OpenPanel();
  const std::vector<hostkit::JournalEntry> fills = Host.JournalOf(230);
  ASSERT_EQ(fills.size(), 77u);
  const int32_t window = Window();
  // Red equals the entry number in this ramp, so a strip's colour tells which entry it shows.
  // Green is checked as well, to catch a colour mixed from two entries or with swapped channels.
  auto rampIndexOf = [&](const hostkit::JournalEntry &e) {
    uint8_t rgba[4];
    Host.UnpackRgba(uint32_t(e.Words.at(7)), rgba);
    EXPECT_EQ(rgba[1], 255 - rgba[0]);
    return int32_t(rgba[0]);
  };
  // The button is 80 wide at x = 70, and its 77 strips cover columns 72 to 148. Equal left and
  // right words mean that each strip is one column wide.
  for (size_t k = 0; k < fills.size(); ++k) {
    const std::vector<HostWord> &w = fills[k].Words;
    ASSERT_EQ(w.size(), 8u);
    EXPECT_EQ(w[0], 21);
    EXPECT_EQ(w[1], window);
    EXPECT_EQ(w[2], HostWord(72 + k));
    EXPECT_EQ(w[3], 162);
    EXPECT_EQ(w[4], HostWord(72 + k));
    EXPECT_EQ(w[5], 174);
    EXPECT_EQ(w[6], 0);
  }
  EXPECT_EQ(rampIndexOf(fills.front()), 0);
  // The entries are spread evenly over the strips: strip 38 of 0 to 76 gives 38 * 255 / 76 =
  // 127.5, truncated to 127.
  EXPECT_EQ(rampIndexOf(fills[38]), 127);
  EXPECT_EQ(rampIndexOf(fills.back()), 255);
  for (size_t k = 1; k < fills.size(); ++k)
    EXPECT_GT(rampIndexOf(fills[k]), rampIndexOf(fills[k - 1]));
  // The host's panel shows the strip in the ramp's colour.
  const std::array<uint8_t, 4> shown = Host.PanelPixel(72, 165);
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[1], 255);
  EXPECT_EQ(shown[2], 7);
}

TEST_F(PanelEvents, NarrowFacesGetNoStripsAndFiveColumnsGetBothEnds) {
  Host.Preferences().Set("Solvane", "COLORS", DistinctRampText());
  OpenPanel();
  // Removes the fills made while the panel opened, leaving only those of the direct calls. A face
  // 4 wide draws none, and one 5 wide draws two, the first and last entries of the ramp.
  Host.ClearJournal();
  EXPECT_EQ(DrawRampButton(Host.Panel(), 0, 10, 10, 4, 16), 1);
  EXPECT_EQ(Count(230), 0);
  EXPECT_EQ(DrawRampButton(Host.Panel(), 0, 10, 10, 5, 16), 1);
  const std::vector<hostkit::JournalEntry> fills = Host.JournalOf(230);
  ASSERT_EQ(fills.size(), 2u);
  uint8_t rgba[4];
  Host.UnpackRgba(uint32_t(fills[0].Words.at(7)), rgba);
  EXPECT_EQ(rgba[0], 0);
  Host.UnpackRgba(uint32_t(fills[1].Words.at(7)), rgba);
  EXPECT_EQ(rgba[0], 255);
}

} // namespace
