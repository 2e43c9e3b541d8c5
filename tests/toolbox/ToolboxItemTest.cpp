// Items as the toolbox keeps them: what each TBAdd call stored, flags set
// then cleared, redisplay drawing a button face, selection, and the value
// texts a panel shows.
#include "ToolboxTestPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads items back through the toolbox's user side and compares them with literals that mirror
// Build in the shared test panel. Each test starts from a new panel, and the items point at the
// global Fields, so a test changes a value by writing there and asks for its text afterwards. Two
// tests create a second panel with a builder of their own, because they need a draw callback that
// counts or formats that do not fit their fields. Adding or moving an item in Build shifts the
// counts, creation indexes and journal positions expected here.
class ToolboxItems : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_NE(CreateTestPanel(), nullptr); }
  void TearDown() override { TBUReset(); }
  // A miss is reported with EXPECT, since ASSERT cannot be used in a function that returns a
  // value; the caller then goes on with a zeroed record.
  TBUItemInfo Find(int32_t item) {
    TBUItemInfo info{};
    EXPECT_EQ(TBUFindItem(TestPanel, item, &info), 1) << "item " << item;
    return info;
  }
  std::string ValueText(int32_t item, int32_t size = 64) {
    // Filled with x so that a missing terminator or a short write shows up in the compared text
    // instead of being hidden by zeros.
    std::vector<char> text(static_cast<size_t>(size), 'x');
    // The marker keeps a refusal apart from an empty text, which is a valid answer for a popup.
    if (TBUItemValueText(TestPanel, item, text.data(), size) != 1) return "<refused>";
    return text.data();
  }
};

TEST_F(ToolboxItems, ItemsKeepWhatTheBuilderGaveInCreationOrder) {
  // Popup entries are not items: Build makes six TBAddPopupItem calls, and they add nothing to the
  // ten counted here.
  EXPECT_EQ(TBUItemCount(TestPanel), 10);
  TBUItemInfo first{};
  ASSERT_EQ(TBUItemAt(TestPanel, 0, &first), 1);
  EXPECT_EQ(first.Item, TestFrame);
  EXPECT_EQ(first.Kind, TBUKindFrame);
  EXPECT_EQ(first.Style, 1);
  EXPECT_EQ(TBUItemAt(TestPanel, 10, &first), 0);

  TBUItemInfo force = Find(TestForce);
  EXPECT_EQ(force.Kind, TBUKindIntBox);
  EXPECT_EQ(force.IntValue, &Fields.Force);
  EXPECT_EQ(std::vector<int32_t>({force.X, force.Y, force.Width, force.Height, force.IntMinimum,
                                  force.IntMaximum, force.IntStep, force.One}),
            std::vector<int32_t>({70, 120, 40, 16, 1, 100, 1, 1}));
  EXPECT_STREQ(force.Label, "Strength");
  EXPECT_STREQ(force.Format, "%d");
  EXPECT_STREQ(force.Unit, "%");
  // Counted from 0 over items alone: frame 0, menu 1, Set 2, source 3, X 4, then this box.
  EXPECT_EQ(force.CreationIndex, 5);

  TBUItemInfo x = Find(TestLightX);
  EXPECT_EQ(x.Kind, TBUKindDoubleBox);
  EXPECT_EQ(x.DoubleValue, &Fields.LightX);
  EXPECT_EQ(x.DoubleMinimum, -32768.0);
  EXPECT_EQ(x.DoubleMaximum, 32767.0);
  EXPECT_EQ(x.DoubleStep, 0.5);
  EXPECT_STREQ(x.Format, "%.2lf");

  TBUItemInfo set = Find(TestSet);
  EXPECT_EQ(set.Kind, TBUKindButton);
  EXPECT_EQ(set.ButtonFlags, 0x10001);
  EXPECT_STREQ(set.Text, "Set");
  EXPECT_STREQ(set.Help, "Set light's position.");
  EXPECT_NE(set.OnClick, nullptr);
  EXPECT_EQ(set.OnDraw, nullptr);

  TBUItemInfo lighten = Find(TestLighten);
  EXPECT_EQ(lighten.Kind, TBUKindCheckBox);
  EXPECT_EQ(lighten.IntValue, &Fields.Lighten);
  EXPECT_EQ(lighten.X, 264);

  EXPECT_EQ(TBUFindItem(TestPanel, 99, &first), 0);
}

TEST_F(ToolboxItems, PopupKeepsItsEntriesAndSeparator) {
  TBUItemInfo menu = Find(TestMenu);
  EXPECT_STREQ(menu.Title, "File");
  // The separator is an ordinary entry with a value and an empty text, so it counts and takes
  // index 2.
  ASSERT_EQ(menu.PopupEntryCount, 4);
  const int32_t values[] = {0, 1, 100, 2};
  const int32_t separators[] = {0, 0, 1, 0};
  const char *texts[] = {"Load", "Save", "", "About Solvane"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(menu.PopupEntries[k].Value, values[k]);
    EXPECT_EQ(menu.PopupEntries[k].Separator, separators[k]);
    EXPECT_STREQ(menu.PopupEntries[k].Text, texts[k]);
  }
  // Entries go only to popups.
  EXPECT_EQ(TBAddPopupItem(TestPanel, TestForce, "no", 3, 0), 0);
  EXPECT_EQ(TBAddPopupItem(TestPanel, 99, "no", 3, 0), 0);
}

TEST_F(ToolboxItems, FlagsAreSetThenCleared) {
  struct Step {
    int32_t Set, Clear, Expect;
  };
  // Each row starts from the flags the row before it left, so the order matters: 0x20010, then
  // 0x20210 with 0x200 added, then 0x200 once 0x20010 is taken away.
  const Step steps[] = {
      {0x20010, 0, 0x20010}, {0x200, 0, 0x20210},
      {0, 0x20010, 0x200},   {0x20000, 0x20000, 0x200}, // both: the clear wins
      {0, 0, 0x200},
  };
  for (const Step &s : steps) {
    EXPECT_EQ(TBChangeBoxFlags(TestPanel, TestApply, s.Set, s.Clear), 1);
    EXPECT_EQ(Find(TestApply).Flags, s.Expect) << s.Set << " " << s.Clear;
  }
  // The steps touched one item only. This button was built with 0x10001, yet Flags is 0, so the
  // builder's button flags are kept in a separate field.
  EXPECT_EQ(Find(TestSet).Flags, 0);
  EXPECT_EQ(TBChangeBoxFlags(TestPanel, 99, 1, 0), 0);
  TBUClearCalls();
  TBChangeBoxFlags(TestPanel, 8, 0x20010, 0);
  // The journal writes integers in decimal: 0x20010 is 131072 + 16 = 131088.
  EXPECT_STREQ(TBUCallAt(0), "TBChangeBoxFlags 8 131088 0");
}

int32_t FacesDrawn = 0;
std::vector<int32_t> LastFace;
// A draw callback gets no pointer to test data, so it reports through the two globals above.
int32_t SOLVANE_CDECL CountFace(TBDialog *, int32_t unused, int32_t x, int32_t y, int32_t width,
                                int32_t height) {
  ++FacesDrawn;
  LastFace = {unused, x, y, width, height};
  return 1;
}

// Item 19 has a draw callback and item 4 has none, so a redisplay can be seen to draw in one case
// and only to count in the other. The box can go without a field because no value text is asked of
// it.
int32_t SOLVANE_CDECL BuildRampButton(TBDialog *panel) {
  TBAddButton(panel, 19, 70, 160, 80, 16, 0, "Colors", "", "", CountFace, 0, 0, nullptr);
  TBAddIntBox(panel, 4, 70, 120, 40, 16, "", "", "%d", "", nullptr, 1, 100, 1, 1, nullptr);
  return 1;
}

TEST_F(ToolboxItems, RedisplayCountsAndDrawsAButtonFaceWithItsRectangle) {
  TBDialog *panel = nullptr;
  FilterRecord record{};
  TBCreateDialog(&record, &panel, 0, 0, 300, 273, 0, "", BuildRampButton, 0, nullptr);
  // Set to zero after the panel exists, so that a drawing made during creation would not be
  // counted.
  FacesDrawn = 0;
  EXPECT_EQ(TBRedisplayItem(panel, 19), 1);
  EXPECT_EQ(FacesDrawn, 1);
  EXPECT_EQ(LastFace, std::vector<int32_t>({0, 70, 160, 80, 16}));
  EXPECT_EQ(TBRedisplayItem(panel, 4), 1);
  EXPECT_EQ(FacesDrawn, 1);
  TBUItemInfo info{};
  TBUFindItem(panel, 19, &info);
  EXPECT_EQ(info.RedisplayCount, 1);
  TBUFindItem(panel, 4, &info);
  EXPECT_EQ(info.RedisplayCount, 1);
  EXPECT_EQ(TBRedisplayItem(panel, 77), 0);
  // The refused call is journaled too. It is looked up from the end because the creation calls
  // come before it.
  EXPECT_STREQ(TBUCallAt(TBUCallCount() - 1), "TBRedisplayItem 77");
}

TEST_F(ToolboxItems, SelectAndDeselectAButton) {
  EXPECT_EQ(Find(TestSet).Selected, 0);
  // Drops the creation calls, so the two selection calls land at 0 and 1. The lookups made between
  // them leave no entry.
  TBUClearCalls();
  EXPECT_EQ(TBSelectButton(TestPanel, TestSet), 1);
  EXPECT_EQ(Find(TestSet).Selected, 1);
  EXPECT_EQ(TBDeselectButton(TestPanel, TestSet), 1);
  EXPECT_EQ(Find(TestSet).Selected, 0);
  EXPECT_STREQ(TBUCallAt(0), "TBSelectButton 1");
  EXPECT_STREQ(TBUCallAt(1), "TBDeselectButton 1");
}

TEST_F(ToolboxItems, AddCallsAreJournaledWithTheirIntegers) {
  std::vector<std::string> journal;
  // The journal is read as SetUp left it. Popup entries take places of their own: the File popup
  // is at 2 and its four entries at 3 to 6, which puts the Set button at 7.
  for (int32_t k = 0; k < TBUCallCount(); ++k)
    journal.push_back(TBUCallAt(k));
  ASSERT_GE(journal.size(), 10u);
  EXPECT_EQ(journal[0], "TBCreateDialog 0 0 300 273 16 0");
  EXPECT_EQ(journal[1], "TBAddFrame 500 5 25 150 85 1");
  EXPECT_EQ(journal[2], "TBAddPopup 50 1 1 60 16");
  EXPECT_EQ(journal[5], "TBAddPopupItem 50 100 1");
  EXPECT_EQ(journal[7], "TBAddButton 1 70 30 50 16 65537 0 0");
  // Only integer arguments are written, so the real bounds and the step 0.5 are missing and the
  // final 1 is the argument after them.
  EXPECT_EQ(journal[11], "TBAddDoubleBox 2 70 70 50 16 1");
  EXPECT_EQ(journal[12], "TBAddIntBox 4 70 120 40 16 1 100 1 1");
  EXPECT_EQ(journal[15], "TBAddCheckBox 10 264 30 0");
}

TEST_F(ToolboxItems, ValueTextsUseTheItemsDisplayFormat) {
  Fields.Force = 42;
  Fields.LightX = 320.0;
  Fields.Lighten = 1;
  Fields.Source = 1;
  EXPECT_EQ(ValueText(TestForce), "42");
  EXPECT_EQ(ValueText(TestLightX), "320.00");
  Fields.LightX = -0.5;
  EXPECT_EQ(ValueText(TestLightX), "-0.50");
  EXPECT_EQ(ValueText(TestLighten), "1");
  // A popup shows the text of the entry whose value equals the field, here 1, and not the number
  // itself.
  EXPECT_EQ(ValueText(TestSource), "Stroke");
  Fields.Source = 7; // no entry has it
  // A value without an entry still answers 1 with an empty text; only items without a value, or
  // unknown ones, are refused.
  EXPECT_EQ(ValueText(TestSource), "");
  Fields.Menu = 100; // the separator's value
  EXPECT_EQ(ValueText(TestMenu), "");
  EXPECT_EQ(ValueText(TestApply), "<refused>");
  EXPECT_EQ(ValueText(TestFrame), "<refused>");
  EXPECT_EQ(ValueText(99), "<refused>");
}

TEST_F(ToolboxItems, ValueTextIsCutToTheBuffer) {
  Fields.LightX = 12345.678;
  // The full text is 12345.68. The size includes the terminator, so 5 leaves room for four
  // characters and 1 for none.
  EXPECT_EQ(ValueText(TestLightX, 5), "1234");
  EXPECT_EQ(ValueText(TestLightX, 1), "");
  char untouched = 'q';
  // With size 0 not even the terminator fits, so the call must refuse and leave the buffer alone.
  EXPECT_EQ(TBUItemValueText(TestPanel, TestLightX, &untouched, 0), 0);
  EXPECT_EQ(untouched, 'q');
}

// The fields are static because the items keep their addresses and are read after the builder has
// returned. Items 1 to 4 pair a field with a conversion of another type, or with two conversions
// for one value; items 5 and 6 fit.
int32_t SOLVANE_CDECL BuildMismatchedFormats(TBDialog *panel) {
  static int32_t integer = 5;
  static double real = 2.5;
  TBAddIntBox(panel, 1, 0, 0, 1, 1, "", "", "%s", "", &integer, 0, 9, 1, 1, nullptr);
  TBAddIntBox(panel, 2, 0, 0, 1, 1, "", "", "%.1lf", "", &integer, 0, 9, 1, 1, nullptr);
  TBAddDoubleBox(panel, 3, 0, 0, 1, 1, "", "", "%d", "", &real, 0, 9, 1, 1, nullptr);
  TBAddDoubleBox(panel, 4, 0, 0, 1, 1, "", "", "%f %f", "", &real, 0, 9, 1, 1, nullptr);
  TBAddDoubleBox(panel, 5, 0, 0, 1, 1, "", "", "%5.1f%%", "", &real, 0, 9, 1, 1, nullptr);
  TBAddIntBox(panel, 6, 0, 0, 1, 1, "", "", "%03d px", "", &integer, 0, 9, 1, 1, nullptr);
  return 1;
}

TEST_F(ToolboxItems, AFormatThatDoesNotFitTheFieldFormatsNothing) {
  TBDialog *panel = nullptr;
  FilterRecord record{};
  TBCreateDialog(&record, &panel, 0, 0, 300, 273, 0, "", BuildMismatchedFormats, 0, nullptr);
  char text[32];
  // Handing such a format to printf with the field's value would be undefined behaviour, so the
  // expected answer is 0.
  for (int32_t item : {1, 2, 3, 4})
    EXPECT_EQ(TBUItemValueText(panel, item, text, 32), 0) << item;
  ASSERT_EQ(TBUItemValueText(panel, 5, text, 32), 1);
  // Width 5 pads 2.5 with two spaces, and the doubled percent sign prints one.
  EXPECT_STREQ(text, "  2.5%");
  ASSERT_EQ(TBUItemValueText(panel, 6, text, 32), 1);
  EXPECT_STREQ(text, "005 px");
}

} // namespace
