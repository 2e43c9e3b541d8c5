// Which panel items are enabled, from the stored settings when the panel
// opens and after the user changes a governing setting; and the exact flag
// calls each rule issues.
#include "tests/panel/PanelSession.h"

#include "panel/EnablingRules.h"
#include "panel/PanelLayout.h"

#include <set>

#include <ostream>

namespace {

using paneltest::PanelSession;

// Opens the panel on stored preferences or performs user actions on it, then checks which items
// end up disabled and which TBChangeBoxFlags calls were issued. One table pairs stored settings
// with the disabled items, the other pairs a single action with its exact calls; the remaining
// tests follow sequences of actions and the case without a panel. Preferences have to be set
// before OpenPanel, since the opening is what applies them. The items listed here are the ones
// whose state the opening table checks.
const int32_t Governed[] = {ItemSet,   ItemLightX,  ItemLightY,     ItemSize,
                            ItemApply, ItemDensity, ItemMultiplier, ItemPower};

struct OpeningCase {
  const char *Name;
  std::vector<std::pair<const char *, const char *>> Stored;
  // Complete for the governed items: one that is missing here is required to be enabled.
  std::set<int32_t> Disabled;
};
// Found by GoogleTest through the argument's type; it makes a failure show the case's name instead
// of the raw bytes of the struct.
void PrintTo(const OpeningCase &c, std::ostream *os) { *os << c.Name; }

class EnablingAtOpening : public PanelSession, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(EnablingAtOpening, ItemsFollowTheStoredSettings) {
  // An empty list stores nothing, so that case runs on the default settings.
  for (const auto &[key, value] : GetParam().Stored)
    Host.Preferences().Set("Solvane", key, value);
  OpenPanel();
  for (int32_t item : Governed) {
    const bool expected = GetParam().Disabled.count(item) != 0;
    EXPECT_EQ(Disabled(item), expected) << "item " << item;
    // Buttons carry the button bit along with the disabling bit.
    if (expected && (item == ItemSet || item == ItemApply)) {
      // Masked and compared with the whole constant, because a plain non-zero test would pass with
      // just one of its bits set.
      EXPECT_EQ(Item(item).Flags & TBFlagButtonDisabled, TBFlagButtonDisabled);
    }
  }
}

// The rules behind the table: LIGHTEN or DARKEN frees ItemPower and ItemSize, DISTANCEFADE frees
// ItemMultiplier, GLOW frees ItemDensity, and any of the four frees ItemApply. POSITIONSOURCE 1
// disables the three position items whatever else is set. The names become part of the test names,
// so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, EnablingAtOpening,
    ::testing::Values(
        OpeningCase{
            "NothingChecked", {}, {ItemApply, ItemPower, ItemSize, ItemMultiplier, ItemDensity}},
        OpeningCase{"Lighted", {{"LIGHTEN", "1"}}, {ItemMultiplier, ItemDensity}},
        OpeningCase{"Shaded", {{"DARKEN", "1"}}, {ItemMultiplier, ItemDensity}},
        OpeningCase{"Fade", {{"DISTANCEFADE", "1"}}, {ItemPower, ItemSize, ItemDensity}},
        OpeningCase{"Haze", {{"GLOW", "1"}}, {ItemPower, ItemSize, ItemMultiplier}},
        OpeningCase{"Everything",
                    {{"LIGHTEN", "1"}, {"DARKEN", "1"}, {"DISTANCEFADE", "1"}, {"GLOW", "1"}},
                    {}},
        OpeningCase{"Stroke",
                    {{"POSITIONSOURCE", "1"}, {"GLOW", "1"}},
                    {ItemSet, ItemLightX, ItemLightY, ItemPower, ItemSize, ItemMultiplier}},
        // Neither Static nor Stroke: the toolbox's own state stays.
        OpeningCase{"UnknownSource",
                    {{"POSITIONSOURCE", "2"}, {"GLOW", "1"}},
                    {ItemPower, ItemSize, ItemMultiplier}}),
    [](const ::testing::TestParamInfo<OpeningCase> &p) { return std::string(p.param.Name); });

TEST_F(PanelSession, BuildingIssuesEveryRuleInOrder) {
  OpenPanel();
  // The numbers are the item, the bits to set and the bits to clear. 131072 is the disabling bit,
  // and 131088 adds the 16 that buttons carry with it. With default settings items 1 to 3 are
  // enabled, while 17, 5, 16, 15 and 8 are disabled.
  const std::vector<std::string> expected = {
      "TBChangeBoxFlags 50 512 0",    "TBChangeBoxFlags 1 0 131088",  "TBChangeBoxFlags 2 0 131072",
      "TBChangeBoxFlags 3 0 131072",  "TBChangeBoxFlags 17 131072 0", "TBChangeBoxFlags 5 131072 0",
      "TBChangeBoxFlags 16 131072 0", "TBChangeBoxFlags 15 131072 0", "TBChangeBoxFlags 8 131088 0",
  };
  // Comparing whole lists fails on a missing, an extra or a reordered call alike.
  EXPECT_EQ(ToolboxCalls("TBChangeBoxFlags"), expected);
}

TEST_F(PanelSession, UnknownSourceLeavesPositionItemsUntouched) {
  Host.Preferences().Set("Solvane", "POSITIONSOURCE", "7");
  OpenPanel();
  for (const std::string &call : ToolboxCalls("TBChangeBoxFlags")) {
    // rfind from position 0 is a test for a prefix. The blank after the 1 matters: without it the
    // calls for items 15, 16 and 17 would match too.
    EXPECT_NE(call.rfind("TBChangeBoxFlags 1 ", 0), 0u) << call;
    EXPECT_NE(call.rfind("TBChangeBoxFlags 2 ", 0), 0u) << call;
    EXPECT_NE(call.rfind("TBChangeBoxFlags 3 ", 0), 0u) << call;
  }
}

// A user action and the flag calls its callback must issue, in order.
struct ActionCase {
  const char *Name;
  int32_t Item;
  int32_t Value; // check state or popup value
  // Empty means that the action must issue no flag call at all, as for ItemRaytracing.
  std::vector<std::string> Calls;
};
void PrintTo(const ActionCase &c, std::ostream *os) { *os << c.Name; }

class EnablingAfterAction : public PanelSession,
                            public ::testing::WithParamInterface<ActionCase> {};

TEST_P(EnablingAfterAction, CallbackIssuesItsRules) {
  OpenPanel();
  // Drops the nine calls of the opening, so that what is compared below comes from the action
  // alone.
  TBUClearCalls();
  const ActionCase &c = GetParam();
  // ItemPath is a popup and takes a value; the other items in the table are check boxes.
  if (c.Item == ItemPath) {
    ASSERT_EQ(Host.UserChoosePopupValue(c.Item, c.Value), 1);
  } else {
    ASSERT_EQ(Host.UserCheck(c.Item, c.Value), 1);
  }
  EXPECT_EQ(ToolboxCalls("TBChangeBoxFlags"), c.Calls);
}

// Every case starts from the defaults. FadeOff and Static therefore repeat the state the panel
// already has and still expect their calls: the rules are issued without regard to whether
// anything changed.
INSTANTIATE_TEST_SUITE_P(
    Table, EnablingAfterAction,
    ::testing::Values(
        ActionCase{
            "FadeOn", ItemFade, 1, {"TBChangeBoxFlags 16 0 131072", "TBChangeBoxFlags 8 0 131088"}},
        ActionCase{"FadeOff",
                   ItemFade,
                   0,
                   {"TBChangeBoxFlags 16 131072 0", "TBChangeBoxFlags 8 131088 0"}},
        ActionCase{
            "HazeOn", ItemHaze, 1, {"TBChangeBoxFlags 15 0 131072", "TBChangeBoxFlags 8 0 131088"}},
        ActionCase{"LightedOn",
                   ItemLighted,
                   1,
                   {"TBChangeBoxFlags 17 0 131072", "TBChangeBoxFlags 5 0 131072",
                    "TBChangeBoxFlags 8 0 131088"}},
        ActionCase{"ShadedOn",
                   ItemShaded,
                   1,
                   {"TBChangeBoxFlags 17 0 131072", "TBChangeBoxFlags 5 0 131072",
                    "TBChangeBoxFlags 8 0 131088"}},
        ActionCase{"Raytracing", ItemRaytracing, 1, {}},
        ActionCase{"Stroke",
                   ItemPath,
                   1,
                   {"TBChangeBoxFlags 1 131088 0", "TBChangeBoxFlags 2 131072 0",
                    "TBChangeBoxFlags 3 131072 0"}},
        ActionCase{"Static",
                   ItemPath,
                   0,
                   {"TBChangeBoxFlags 1 0 131088", "TBChangeBoxFlags 2 0 131072",
                    "TBChangeBoxFlags 3 0 131072"}}),
    [](const ::testing::TestParamInfo<ActionCase> &p) { return std::string(p.param.Name); });

TEST_F(PanelSession, CheckingAndUncheckingFadeTogglesMultAndApply) {
  OpenPanel();
  ASSERT_EQ(Host.UserCheck(ItemFade, 1), 1);
  EXPECT_FALSE(Disabled(ItemMultiplier));
  EXPECT_FALSE(Disabled(ItemApply));
  // No other render option is on, so taking this one away disables Apply again as well.
  ASSERT_EQ(Host.UserCheck(ItemFade, 0), 1);
  EXPECT_TRUE(Disabled(ItemMultiplier));
  EXPECT_TRUE(Disabled(ItemApply));
}

TEST_F(PanelSession, ShadingStaysEnabledWhileEitherLightedOrShadedIsOn) {
  OpenPanel();
  ASSERT_EQ(Host.UserCheck(ItemLighted, 1), 1);
  EXPECT_FALSE(Disabled(ItemPower));
  EXPECT_FALSE(Disabled(ItemSize));
  ASSERT_EQ(Host.UserCheck(ItemShaded, 1), 1);
  // The callback of the item being switched off has to look at the other setting too; going by its
  // own value alone would disable both items here.
  ASSERT_EQ(Host.UserCheck(ItemLighted, 0), 1);
  EXPECT_FALSE(Disabled(ItemPower));
  EXPECT_FALSE(Disabled(ItemSize));
  ASSERT_EQ(Host.UserCheck(ItemShaded, 0), 1);
  EXPECT_TRUE(Disabled(ItemPower));
  EXPECT_TRUE(Disabled(ItemSize));
}

TEST_F(PanelSession, StrokeDisablesHandPlacingAndStaticEnablesItAgain) {
  OpenPanel();
  ASSERT_EQ(Host.UserChoosePopupValue(ItemPath, 1), 1);
  EXPECT_TRUE(Disabled(ItemSet));
  EXPECT_TRUE(Disabled(ItemLightX));
  EXPECT_TRUE(Disabled(ItemLightY));
  // A disabled Set button cannot be clicked.
  EXPECT_EQ(Host.UserClick(ItemSet), 0);
  // The way back has to clear the same bits, or the light could no longer be placed by hand after
  // one visit to Stroke.
  ASSERT_EQ(Host.UserChoosePopupValue(ItemPath, 0), 1);
  EXPECT_FALSE(Disabled(ItemSet));
  EXPECT_FALSE(Disabled(ItemLightX));
  EXPECT_FALSE(Disabled(ItemLightY));
}

TEST(EnablingRules, NoPanelMeansNoToolboxCall) {
  // This test runs without the fixture, so it resets the toolbox itself before counting calls.
  TBUReset();
  RefreshPanelFlags(nullptr);
  EXPECT_EQ(TBUCallCount(), 0);
}

} // namespace
