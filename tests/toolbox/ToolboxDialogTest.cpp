// Dialog life: the record handed out before the builder runs, failed
// creation, windows and their lookup, display drawing the button faces, and
// closing from inside the close callback leaving only stale pointers.
#include "platform/toolbox/ToolboxUser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Drives the toolbox's dialog calls and checks what they return, what reaches the callbacks and
// what the journal holds. The callbacks receive no test object, so they note what they see in
// file-level variables, which SetUp clears before each test. Create passes the address of Panel;
// Build compares it with its own argument, and CloseAndDestroy sets it back to null. Tests that
// close a dialog therefore keep a local copy of the pointer to ask about it afterwards.
TBDialog *Panel = nullptr;
// Told apart by address: destroying the dialogs of one record must leave those of the other.
FilterRecord Record{};
FilterRecord OtherRecord{};

// What the callbacks saw.
int BuilderCalls = 0;
bool PanelSetWhenBuilt = false;
bool BuilderSawRecord = false;
// -1 tells a builder that never ran from the 0 of a dialog without a window.
int32_t WindowWhenBuilt = -1;
// The fields follow the order of the callback's parameters because they are filled by position;
// two swapped int32_t fields would still compile and mix up the values.
struct CloseSeen {
  TBDialog *Dialog;
  int32_t X, Y, Unused0, Unused1, Flag;
};
std::vector<CloseSeen> Closes;
struct DrawSeen {
  TBDialog *Dialog;
  int32_t Unused, X, Y, Width, Height;
};
std::vector<DrawSeen> Draws;

// Adds one button without a draw callback, so a dialog built here has an item count of 1 and adds
// nothing to Draws.
int32_t SOLVANE_CDECL Build(TBDialog *dialog) {
  ++BuilderCalls;
  PanelSetWhenBuilt = (Panel == dialog);
  BuilderSawRecord = (dialog->Filter == &Record);
  WindowWhenBuilt = dialog->Window;
  TBAddButton(dialog, 19, 70, 160, 80, 16, 0, "Colors", "", "help", nullptr, 0, 0, nullptr);
  return 1;
}

int32_t SOLVANE_CDECL DrawFace(TBDialog *dialog, int32_t unused, int32_t x, int32_t y,
                               int32_t width, int32_t height) {
  Draws.push_back({dialog, unused, x, y, width, height});
  return 1;
}

// Only buttons 19 and 1 get DrawFace, so one display adds two entries to Draws, in the order the
// buttons were added: first the one at 70,160, then the one at 70,30.
int32_t SOLVANE_CDECL BuildWithFaces(TBDialog *dialog) {
  TBAddFrame(dialog, 500, 5, 25, 150, 85, 1);
  TBAddButton(dialog, 19, 70, 160, 80, 16, 0, "Colors", "", "", DrawFace, 0, 0, nullptr);
  TBAddButton(dialog, 8, 165, 220, 125, 25, 1, "", "Apply", "", nullptr, 0, 0, nullptr);
  TBAddButton(dialog, 1, 70, 30, 50, 16, 0x10001, "Position", "Set", "", DrawFace, 0, 0, nullptr);
  return 1;
}

// As the plug-in's close callback does: the toolbox's record is gone on return.
int32_t SOLVANE_CDECL CloseAndDestroy(TBDialog *dialog, int32_t x, int32_t y, int32_t u0,
                                      int32_t u1, int32_t flag) {
  Closes.push_back({dialog, x, y, u0, u1, flag});
  // The arguments are noted first, and dialog may not be read after this call, which frees it
  // along with every other dialog of its record.
  TBDestroyAllDialogs(dialog->Filter);
  Panel = nullptr;
  return 1;
}

int32_t SOLVANE_CDECL CloseOnly(TBDialog *dialog, int32_t x, int32_t y, int32_t u0, int32_t u1,
                                int32_t flag) {
  Closes.push_back({dialog, x, y, u0, u1, flag});
  return 1;
}

class ToolboxDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    TBUReset();
    Panel = nullptr;
    BuilderCalls = 0;
    PanelSetWhenBuilt = BuilderSawRecord = false;
    WindowWhenBuilt = -1;
    Closes.clear();
    Draws.clear();
  }
  void TearDown() override { TBUReset(); }
  // Returns Panel instead of the call's result, so a failed creation shows as null. A second call
  // would overwrite Panel, which is why tests with several dialogs create the others directly,
  // into local pointers.
  TBDialog *Create(TBBuilder builder, TBCloseCallback onClose, FilterRecord *record = &Record) {
    TBCreateDialog(record, &Panel, 40, 60, 300, 273, 0, "Solvane V1.20", builder, 0, onClose);
    return Panel;
  }
};

TEST_F(ToolboxDialogs, AddressIsStoredBeforeTheBuilderRuns) {
  EXPECT_EQ(TBCreateDialog(&Record, &Panel, 40, 60, 300, 273, 16, "Solvane V1.20", Build, 0,
                           CloseAndDestroy),
            1);
  ASSERT_NE(Panel, nullptr);
  EXPECT_EQ(BuilderCalls, 1);
  EXPECT_TRUE(PanelSetWhenBuilt);
  EXPECT_TRUE(BuilderSawRecord);
  EXPECT_EQ(WindowWhenBuilt, 0);
  EXPECT_EQ(Panel->Window, 0);
  EXPECT_EQ(TBUItemCount(Panel), 1);
  EXPECT_STREQ(TBUDialogTitle(Panel), "Solvane V1.20");
  int32_t x = 0, y = 0, w = 0, h = 0, flags = 0;
  ASSERT_EQ(TBUDialogGeometry(Panel, &x, &y, &w, &h, &flags), 1);
  EXPECT_EQ(std::vector<int32_t>({x, y, w, h, flags}),
            std::vector<int32_t>({40, 60, 300, 273, 16}));
  EXPECT_EQ(TBUDialogShown(Panel), 0);
  // SetUp's reset makes the creation entry 0 of the journal. The text holds the geometry, the
  // flags and one more number, but not the title.
  EXPECT_STREQ(TBUCallAt(0), "TBCreateDialog 40 60 300 273 16 0");
}

TEST_F(ToolboxDialogs, HeadKeepsTheRecordBeforeTheWindow) {
  // The plug-in reads these two fields at fixed places (12 and 20 on the
  // product target); natively they keep the same order.
  EXPECT_LT(offsetof(TBDialog, Filter), offsetof(TBDialog, Window));
  // A lower bound, since the pointer's alignment may add padding: three int32_t end at 12, but an
  // eight-byte pointer then starts at 16 or later.
  EXPECT_GE(offsetof(TBDialog, Filter), 3 * sizeof(int32_t));
#if defined(_WIN32) && !defined(_WIN64)
  EXPECT_EQ(offsetof(TBDialog, Filter), 12u);
  EXPECT_EQ(offsetof(TBDialog, Window), 20u);
#endif
}

TEST_F(ToolboxDialogs, FailedCreationLeavesThePointerNullAndCallsNothing) {
  TBUFailDialogCreation(1);
  EXPECT_EQ(TBCreateDialog(&Record, &Panel, 0, 0, 300, 273, 16, "t", Build, 0, CloseAndDestroy), 0);
  EXPECT_EQ(Panel, nullptr);
  EXPECT_EQ(BuilderCalls, 0);
  EXPECT_EQ(TBUDialogCount(), 0);
  // Only the next one failed.
  EXPECT_NE(Create(Build, CloseAndDestroy), nullptr);
  EXPECT_EQ(BuilderCalls, 1);
}

TEST_F(ToolboxDialogs, DisplayGivesAFreshWindowThatFindsTheDialog) {
  TBDialog *first = Create(BuildWithFaces, CloseAndDestroy);
  TBDialog *second = nullptr;
  // A null builder and a null close callback are both accepted.
  TBCreateDialog(&OtherRecord, &second, 0, 0, 10, 10, 0, "other", nullptr, 0, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Both dialogs still have window 0, so 0 must count as no window and match neither.
  EXPECT_EQ(TBFindDialog(0, 0), nullptr);
  EXPECT_EQ(TBDisplayDialog(first), 1);
  EXPECT_EQ(TBDisplayDialog(second), 1);
  EXPECT_NE(first->Window, 0);
  EXPECT_NE(second->Window, 0);
  EXPECT_NE(first->Window, second->Window);
  EXPECT_EQ(TBUDialogShown(first), 1);
  EXPECT_EQ(TBFindDialog(first->Window, 0), first);
  EXPECT_EQ(TBFindDialog(second->Window, 0), second);
  // With positive window numbers the sum plus one is above both, so it belongs to neither: 1 and 2
  // would give 4.
  EXPECT_EQ(TBFindDialog(first->Window + second->Window + 1, 0), nullptr);
}

TEST_F(ToolboxDialogs, DisplayAndRedisplayDrawEveryButtonFaceWithItsRectangle) {
  TBDialog *panel = Create(BuildWithFaces, CloseAndDestroy);
  TBDisplayDialog(panel);
  ASSERT_EQ(Draws.size(), 2u);
  EXPECT_EQ(Draws[0].Dialog, panel);
  EXPECT_EQ(std::vector<int32_t>(
                {Draws[0].Unused, Draws[0].X, Draws[0].Y, Draws[0].Width, Draws[0].Height}),
            std::vector<int32_t>({0, 70, 160, 80, 16}));
  EXPECT_EQ(Draws[1].X, 70);
  EXPECT_EQ(Draws[1].Y, 30);
  Draws.clear();
  EXPECT_EQ(TBRedisplayDialog(panel), 1);
  // The first display is not counted here, only the redisplay.
  EXPECT_EQ(TBUDialogRedisplayCount(panel), 1);
  EXPECT_EQ(Draws.size(), 2u);
}

TEST_F(ToolboxDialogs, ManageOpenTakesTheHostsWindow) {
  TBDialog *panel = Create(Build, CloseAndDestroy);
  EXPECT_EQ(TBManageOpen(panel, 777, 1, 2, 3, 4), 1);
  EXPECT_EQ(panel->Window, 777);
  EXPECT_EQ(TBFindDialog(777, 0), panel);
  // The lookup just above is journaled too, so the open is the last entry but one.
  EXPECT_STREQ(TBUCallAt(TBUCallCount() - 2), "TBManageOpen 777 1 2 3 4");
  EXPECT_STREQ(TBUCallAt(TBUCallCount() - 1), "TBFindDialog 777 0");
}

TEST_F(ToolboxDialogs, CloseCallbackGetsThePositionTwoWordsAndTheFlag) {
  struct Case {
    const char *Name;
    int32_t MoveX, MoveY; // -1: not moved
    bool Store;
    int32_t ExpectX, ExpectY;
  };
  const Case cases[] = {
      {"as created", -1, -1, false, 40, 60},
      {"moved by the user", 123, 45, false, 123, 45},
      {"stored by the host", 321, 54, true, 321, 54},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Closes.clear();
    TBDialog *panel = Create(Build, CloseAndDestroy);
    ASSERT_NE(panel, nullptr);
    // Store is tested first, so a case goes through either the host's call or the user's move, and
    // -1 without Store leaves the dialog at the 40, 60 that Create gave it.
    if (c.Store)
      TBStoreDialog(panel, c.MoveX, c.MoveY);
    else if (c.MoveX >= 0)
      TBUMoveDialog(panel, c.MoveX, c.MoveY);
    EXPECT_EQ(TBManageClose(panel, 1, 11, 22, 33, 44), 1);
    ASSERT_EQ(Closes.size(), 1u);
    EXPECT_EQ(Closes[0].Dialog, panel);
    // Of the arguments 1, 11, 22, 33, 44 the callback gets 11 and 22 as its two words and the
    // leading 1 as its flag; 33 and 44 do not reach it.
    EXPECT_EQ(std::vector<int32_t>(
                  {Closes[0].X, Closes[0].Y, Closes[0].Unused0, Closes[0].Unused1, Closes[0].Flag}),
              std::vector<int32_t>({c.ExpectX, c.ExpectY, 11, 22, 1}));
    EXPECT_EQ(TBUIsDialogAlive(panel), 0);
    EXPECT_EQ(Panel, nullptr);
  }
}

TEST_F(ToolboxDialogs, StalePanelIsIgnoredByEveryCallAfterCloseDestroyedIt) {
  TBDialog *panel = Create(BuildWithFaces, CloseAndDestroy);
  TBDisplayDialog(panel);
  // Has to be read before the close, which frees the record.
  const int32_t window = panel->Window;
  TBManageClose(panel, 0, 0, 0, 0, 0);
  ASSERT_EQ(Closes.size(), 1u);
  EXPECT_EQ(TBUDialogCount(), 0);
  EXPECT_EQ(TBFindDialog(window, 0), nullptr);
  // The display above drew two faces; clearing them lets the count of 0 at the end speak for the
  // stale calls alone.
  Draws.clear();

  // Every call below is handed the freed record; none may touch it.
  EXPECT_EQ(TBManageClose(panel, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(Closes.size(), 1u);
  EXPECT_EQ(TBDisplayDialog(panel), 0);
  EXPECT_EQ(TBRedisplayDialog(panel), 0);
  EXPECT_EQ(TBRedisplayItem(panel, 19), 0);
  EXPECT_EQ(TBChangeBoxFlags(panel, 8, 0x20010, 0), 0);
  EXPECT_EQ(TBSelectButton(panel, 1), 0);
  EXPECT_EQ(TBDeselectButton(panel, 1), 0);
  EXPECT_EQ(TBAddFrame(panel, 600, 0, 0, 1, 1, 0), 0);
  EXPECT_EQ(TBStoreDialog(panel, 1, 2), 0);
  EXPECT_EQ(TBManageOpen(panel, 5, 0, 0, 0, 0), 0);
  EXPECT_EQ(TBManageBoxes(panel, window, 0, 106, 0, 0, 0), 0);
  EXPECT_EQ(TBManageMiniSliders(panel, window, 0, 212, 2.0), 0);
  EXPECT_EQ(TBTestEscape(panel), 0);
  EXPECT_EQ(TBUClick(panel, 1), 0);
  EXPECT_EQ(TBUMoveDialog(panel, 1, 1), 0);
  EXPECT_EQ(TBUItemCount(panel), 0);
  EXPECT_EQ(TBUDialogTitle(panel), nullptr);
  EXPECT_EQ(Draws.size(), 0u);
  // The stale calls are still in the journal (the plug-in made them); the
  // escape test and the user's actions are not.
  const std::string last = "TBManageMiniSliders " + std::to_string(window) + " 0 212";
  EXPECT_STREQ(TBUCallAt(TBUCallCount() - 1), last.c_str());
}

TEST_F(ToolboxDialogs, CloseWithoutDestroyKeepsTheDialog) {
  TBDialog *panel = Create(Build, CloseOnly);
  EXPECT_EQ(TBManageClose(panel, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(Closes.size(), 1u);
  // Closing only calls the callback; when there is one, removing the dialog is left to it.
  EXPECT_EQ(TBUIsDialogAlive(panel), 1);
}

// With no callback to do it, TBManageClose removes the dialog itself.
TEST_F(ToolboxDialogs, CloseWithoutCallbackRemovesTheDialog) {
  TBDialog *panel = Create(Build, nullptr);
  EXPECT_EQ(TBManageClose(panel, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(TBUIsDialogAlive(panel), 0);
}

TEST_F(ToolboxDialogs, DestroyAllRemovesOnlyThatRecordsDialogs) {
  TBDialog *mine = Create(Build, CloseAndDestroy);
  TBDialog *other = nullptr;
  TBCreateDialog(&OtherRecord, &other, 0, 0, 10, 10, 0, "other", nullptr, 0, nullptr);
  TBDialog *mineToo = nullptr;
  TBCreateDialog(&Record, &mineToo, 0, 0, 10, 10, 0, "second", nullptr, 0, nullptr);
  EXPECT_EQ(TBUDialogCount(), 3);
  TBDestroyAllDialogs(&Record);
  EXPECT_EQ(TBUIsDialogAlive(mine), 0);
  EXPECT_EQ(TBUIsDialogAlive(mineToo), 0);
  EXPECT_EQ(TBUIsDialogAlive(other), 1);
  // The dialogs were created as mine, other, mineToo; once the first and third are gone, the
  // remaining one moves up to index 0.
  EXPECT_EQ(TBUDialogAt(0), other);
  EXPECT_EQ(TBUDialogAt(1), nullptr);
}

TEST_F(ToolboxDialogs, ManageCallsAreRecordedOnTheDialog) {
  TBDialog *panel = Create(Build, CloseAndDestroy);
  double value = 0;
  // Returns 0 until a slider call has recorded a value.
  EXPECT_EQ(TBULastMiniSliderValue(panel, &value), 0);
  // Window 9 is not the panel's, which is still 0; the call is accepted and journaled as given.
  EXPECT_EQ(TBManageBoxes(panel, 9, 3, 202, 4, 5, 6), 1);
  EXPECT_STREQ(TBUCallAt(TBUCallCount() - 1), "TBManageBoxes 9 3 202 4 5 6");
  EXPECT_EQ(TBManageMiniSliders(panel, 9, 3, 212, -7.0), 1);
  EXPECT_STREQ(TBUCallAt(TBUCallCount() - 1), "TBManageMiniSliders 9 3 212");
  EXPECT_EQ(TBULastMiniSliderValue(panel, &value), 1);
  EXPECT_EQ(value, -7.0);
}

} // namespace
