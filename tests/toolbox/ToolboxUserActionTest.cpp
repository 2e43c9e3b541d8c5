// What the user does in a panel: typed values read whole and clamped to the
// item's range, ticks, popup choices, clicks; refused on disabled items or
// items of another kind; the bound field written before the callback runs.
#include "ToolboxTestPanel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Acts as the user on the shared panel and checks three things together: the answer of the call,
// the bound field, and the list of callback calls. An accepted action writes the field and then
// runs the item's callback, if it has one; a refused one answers 0 and leaves both the field and
// the list as they were. SetUp rebuilds the panel, so each test starts from the default values
// with no recorded calls.
class ToolboxUserActions : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_NE(CreateTestPanel(), nullptr); }
  void TearDown() override { TBUReset(); }
};

TEST_F(ToolboxUserActions, TypedIntegersAreReadWholeAndClampedToTheRange) {
  struct Case {
    const char *Text;
    int32_t Accepted;
    int32_t Force; // afterwards; 20 is the value before
  };
  // Numbers outside 1 to 100 are accepted and moved to the nearer end: 0 and -40 give 1, 1000
  // gives 100. Even 99999999999, too large for 32 bits, is clamped and neither wraps nor is
  // refused. Spaces may surround the number but not split it.
  const Case cases[] = {
      {"50", 1, 50},    {" 7 ", 1, 7},           {"+3", 1, 3},    {"0", 1, 1},  {"-40", 1, 1},
      {"1000", 1, 100}, {"99999999999", 1, 100}, {"100", 1, 100}, {"", 0, 20},  {"abc", 0, 20},
      {"12x", 0, 20},   {"12.5", 0, 20},         {"5 5", 0, 20},  {"-", 0, 20},
  };
  for (const Case &c : cases) {
    // Put back for each case, so that 20 afterwards proves a refused text wrote nothing.
    Fields.Force = 20;
    Calls.clear();
    EXPECT_EQ(TBUTypeValue(TestPanel, TestForce, c.Text), c.Accepted) << '"' << c.Text << '"';
    EXPECT_EQ(Fields.Force, c.Force) << '"' << c.Text << '"';
    // A clamped value still counts as accepted and runs the callback once.
    EXPECT_EQ(Calls.size(), c.Accepted ? 1u : 0u) << '"' << c.Text << '"';
  }
}

TEST_F(ToolboxUserActions, TypedRealsAreReadWholeAndClampedToTheRange) {
  struct Case {
    const char *Text;
    int32_t Accepted;
    double LightX; // afterwards; 320 before
  };
  // Infinity and 1e300 are clamped to 32767 like other large numbers. A NaN compares with neither
  // bound, so it cannot be clamped and is refused.
  const Case cases[] = {
      {"1.5", 1, 1.5},       {"-0.25", 1, -0.25}, {"1e3", 1, 1000.0}, {"-40000", 1, -32768.0},
      {"1e300", 1, 32767.0}, {"inf", 1, 32767.0}, {"nan", 0, 320.0},  {"0.5abc", 0, 320.0},
      {"1,5", 0, 320.0},     {"", 0, 320.0},      {"   ", 0, 320.0},
  };
  for (const Case &c : cases) {
    Fields.LightX = 320.0;
    EXPECT_EQ(TBUTypeValue(TestPanel, TestLightX, c.Text), c.Accepted) << '"' << c.Text << '"';
    EXPECT_EQ(Fields.LightX, c.LightX) << '"' << c.Text << '"';
  }
}

TEST_F(ToolboxUserActions, CallbackRunsAfterTheFieldIsWrittenWithTheItemNumber) {
  ASSERT_EQ(TBUTypeValue(TestPanel, TestForce, "64"), 1);
  ASSERT_EQ(TBUTypeValue(TestPanel, TestLightX, "12.25"), 1);
  ASSERT_EQ(TBUSetCheck(TestPanel, TestLighten, 5), 1);
  ASSERT_EQ(TBUChoosePopupValue(TestPanel, TestSource, 1), 1);
  ASSERT_EQ(Calls.size(), 4u);
  EXPECT_EQ(Calls[0].Dialog, TestPanel);
  EXPECT_EQ(Calls[0].Item, TestForce);
  // Looks at the copy taken inside the callback. The global Fields would show 64 even if the write
  // had come after the call.
  EXPECT_EQ(Calls[0].Fields.Force, 64);
  EXPECT_EQ(Calls[1].Item, TestLightX);
  EXPECT_EQ(Calls[1].Fields.LightX, 12.25);
  EXPECT_EQ(Calls[2].Item, TestLighten);
  EXPECT_EQ(Calls[2].Fields.Lighten, 1); // any nonzero tick is stored as 1
  EXPECT_EQ(Calls[3].Item, TestSource);
  EXPECT_EQ(Calls[3].Fields.Source, 1);
}

TEST_F(ToolboxUserActions, AnItemWithoutCallbackOnlyGetsItsFieldWritten) {
  // Accepted and clamped from 40000 to the box's maximum 32768; the missing callback does not
  // change the answer.
  EXPECT_EQ(TBUTypeValue(TestPanel, TestFalloffQuiet, "40000"), 1);
  EXPECT_EQ(QuietFalloff, 32768);
  EXPECT_TRUE(Calls.empty());
}

TEST_F(ToolboxUserActions, DisabledItemsRefuseEveryActionUntilEnabledAgain) {
  for (int32_t item : {TestForce, TestLightX, TestLighten, TestSource, TestMenu})
    TBChangeBoxFlags(TestPanel, item, TBFlagDisabled, 0);
  // Buttons have a disabling constant of their own. It includes the bit of TBFlagDisabled, since
  // clearing that one further down is enough to make Apply clickable again.
  TBChangeBoxFlags(TestPanel, TestApply, TBFlagButtonDisabled, 0);
  EXPECT_EQ(TBUTypeValue(TestPanel, TestForce, "50"), 0);
  EXPECT_EQ(TBUTypeValue(TestPanel, TestLightX, "5"), 0);
  EXPECT_EQ(TBUSetCheck(TestPanel, TestLighten, 1), 0);
  EXPECT_EQ(TBUChoosePopupEntry(TestPanel, TestSource, 1), 0);
  // The menu does have an entry with value 2, so the refusal comes from the flag and not from the
  // choice.
  EXPECT_EQ(TBUChoosePopupValue(TestPanel, TestMenu, 2), 0);
  EXPECT_EQ(TBUClick(TestPanel, TestApply), 0);
  EXPECT_EQ(Fields.Force, 20);
  EXPECT_EQ(Fields.LightX, 320.0);
  EXPECT_EQ(Fields.Lighten, 0);
  EXPECT_EQ(Fields.Source, 0);
  EXPECT_TRUE(Calls.empty());

  // Only bit 0x20000 disables: another flag bit alone does not.
  TBChangeBoxFlags(TestPanel, TestApply, 0, TBFlagDisabled);
  EXPECT_EQ(TBUClick(TestPanel, TestApply), 1);
  TBChangeBoxFlags(TestPanel, TestForce, 0, TBFlagDisabled);
  EXPECT_EQ(TBUTypeValue(TestPanel, TestForce, "50"), 1);
  EXPECT_EQ(Fields.Force, 50);
  // One call from the click on Apply and one from the value typed into the box; the refused
  // actions added none.
  EXPECT_EQ(Calls.size(), 2u);
}

TEST_F(ToolboxUserActions, ActionsOnItemsOfAnotherKindAreRefused) {
  // The text 1 would be a valid number, so it is the kind of item that refuses it.
  EXPECT_EQ(TBUTypeValue(TestPanel, TestLighten, "1"), 0);
  EXPECT_EQ(TBUTypeValue(TestPanel, TestSource, "1"), 0);
  EXPECT_EQ(TBUSetCheck(TestPanel, TestForce, 1), 0);
  EXPECT_EQ(TBUChoosePopupEntry(TestPanel, TestLighten, 0), 0);
  EXPECT_EQ(TBUClick(TestPanel, TestLighten), 0);
  EXPECT_EQ(TBUClick(TestPanel, TestFrame), 0);
  EXPECT_EQ(TBUClick(TestPanel, 99), 0);
  // A null text or a null panel is answered with 0 like any other refusal.
  EXPECT_EQ(TBUTypeValue(TestPanel, TestForce, nullptr), 0);
  EXPECT_EQ(TBUTypeValue(nullptr, TestForce, "5"), 0);
  EXPECT_EQ(Fields.Lighten, 0);
  EXPECT_EQ(Fields.Force, 20);
  EXPECT_TRUE(Calls.empty());
}

TEST_F(ToolboxUserActions, PopupEntriesAreChosenByIndexOrValueSeparatorsIncluded) {
  EXPECT_EQ(TBUChoosePopupEntry(TestPanel, TestMenu, 2), 1); // the separator
  EXPECT_EQ(Fields.Menu, 100);
  // Index and value differ here: entry 3 holds the value 2, and the value is what reaches the
  // field.
  EXPECT_EQ(TBUChoosePopupEntry(TestPanel, TestMenu, 3), 1);
  EXPECT_EQ(Fields.Menu, 2);
  EXPECT_EQ(TBUChoosePopupValue(TestPanel, TestMenu, 1), 1);
  EXPECT_EQ(Fields.Menu, 1);
  EXPECT_EQ(Calls.size(), 3u);
  // The menu has entries 0 to 3, so 4 is the first index past the end. A refused choice leaves the
  // field at 1 and runs no callback.
  EXPECT_EQ(TBUChoosePopupEntry(TestPanel, TestMenu, 4), 0);
  EXPECT_EQ(TBUChoosePopupEntry(TestPanel, TestMenu, -1), 0);
  EXPECT_EQ(TBUChoosePopupValue(TestPanel, TestMenu, 44), 0);
  EXPECT_EQ(Fields.Menu, 1);
  EXPECT_EQ(Calls.size(), 3u);
}

TEST_F(ToolboxUserActions, ClickCallsTheButtonsCallbackWithItsNumber) {
  EXPECT_EQ(TBUClick(TestPanel, TestSet), 1);
  // This button also has a draw callback; the click must reach the other one, which records the
  // item number.
  EXPECT_EQ(TBUClick(TestPanel, TestColors), 1);
  ASSERT_EQ(Calls.size(), 2u);
  EXPECT_EQ(Calls[0].Item, TestSet);
  EXPECT_EQ(Calls[1].Item, TestColors);
}

TEST_F(ToolboxUserActions, UserActionsAreNotJournaled) {
  // Creating the panel filled the journal, so it is emptied to let the count of 0 speak for the
  // user actions alone.
  TBUClearCalls();
  TBUTypeValue(TestPanel, TestForce, "5");
  TBUSetCheck(TestPanel, TestLighten, 1);
  TBUClick(TestPanel, TestSet);
  TBUMoveDialog(TestPanel, 3, 4);
  EXPECT_EQ(TBUCallCount(), 0);
}

} // namespace
