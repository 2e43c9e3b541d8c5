// The item tests' panel: its fields, its builder and its recording callbacks.
#include "ToolboxTestPanel.h"

// Holds the state shared by the item and user action tests and builds their panel. CreateTestPanel
// puts the toolbox and these globals back to their starting values, then TBCreateDialog runs
// Build, which binds the items to addresses inside Fields and to QuietFalloff. Those variables
// must therefore outlive the panel, and a reset assigns to them in place.
TestPanelFields Fields;
int32_t QuietFalloff = 250;
std::vector<TestPanelCall> Calls;
TBDialog *TestPanel = nullptr;

// Copies all of Fields at the moment of the call, so a test can tell whether the value was written
// before the callback ran.
static int32_t SOLVANE_CDECL Record(TBDialog *dialog, int32_t item) {
  Calls.push_back({dialog, item, Fields});
  return 1;
}

static int32_t SOLVANE_CDECL DrawNothing(TBDialog *, int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 1;
}

// The order of the calls fixes creation indexes and journal positions that tests compare, and a
// popup must exist before its entries are added.
static int32_t SOLVANE_CDECL Build(TBDialog *panel) {
  TBAddFrame(panel, TestFrame, 5, 25, 150, 85, 1);
  TBAddPopup(panel, TestMenu, 1, 1, 60, 16, "", "File", "File menu", &Fields.Menu, Record);
  TBAddPopupItem(panel, TestMenu, "Load", 0, 0);
  TBAddPopupItem(panel, TestMenu, "Save", 1, 0);
  TBAddPopupItem(panel, TestMenu, "", 100, 1);
  TBAddPopupItem(panel, TestMenu, "About Solvane", 2, 0);
  TBAddButton(panel, TestSet, 70, 30, 50, 16, 0x10001, "Position", "Set", "Set light's position.",
              nullptr, 0, 0, Record);
  TBAddPopup(panel, TestSource, 70, 50, 80, 16, "Path", "", "source", &Fields.Source, Record);
  TBAddPopupItem(panel, TestSource, "Static", 0, 0);
  TBAddPopupItem(panel, TestSource, "Stroke", 1, 0);
  TBAddDoubleBox(panel, TestLightX, 70, 70, 50, 16, "X", "X Position", "%.2lf", "", &Fields.LightX,
                 -32768, 32767, 0.5, 1, Record);
  TBAddIntBox(panel, TestForce, 70, 120, 40, 16, "Strength", "Strength of light.", "%d", "%",
              &Fields.Force, 1, 100, 1, 1, Record);
  TBAddIntBox(panel, TestFalloffQuiet, 70, 140, 40, 16, "Falloff", "", "%d", "", &QuietFalloff, 1,
              32768, 1, 1, nullptr);
  TBAddButton(panel, TestColors, 70, 160, 80, 16, 0, "Colors", "", "Colors of lighting.",
              DrawNothing, 0, 0, Record);
  TBAddCheckBox(panel, TestLighten, 264, 30, "Lighted", "Lights opaque parts.", &Fields.Lighten, 0,
                Record);
  TBAddButton(panel, TestApply, 165, 220, 125, 25, 1, "", "Apply", "Renders your settings.",
              nullptr, 0, 0, Record);
  return 1;
}

TBDialog *CreateTestPanel() {
  TBUReset();
  Fields = TestPanelFields{};
  QuietFalloff = 250;
  Calls.clear();
  // Cleared first, so a creation that sets no panel returns null and the fixtures' SetUp stops the
  // test.
  TestPanel = nullptr;
  // Static, so that its address stays valid for the panel after this function returns.
  static FilterRecord record{};
  TBCreateDialog(&record, &TestPanel, 0, 0, 300, 273, 16, "Test", Build, 0, nullptr);
  return TestPanel;
}
