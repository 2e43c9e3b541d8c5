// Opening the panel from the preference store, raising it when it is open,
// writing everything back when it closes, and reopening it at PI_Open.
#include "tests/panel/PanelSession.h"

#include "base/PluginState.h"
#include "base/TextFormat.h"
#include "panel/PanelEvents.h"
#include "panel/PanelLayout.h"
#include "settings/RenderSettings.h"

#include <cstring>

#include <ostream>

namespace {

using paneltest::PanelSession;

// Texts.at(1) throws when an entry carries fewer texts, so this is meant for the preference
// services, 728 for writes and 729 for reads; a text the journal holds as absent becomes "".
std::string KeyOf(const hostkit::JournalEntry &e) { return e.Texts.at(1).value_or(""); }
std::string SectionOf(const hostkit::JournalEntry &e) { return e.Texts.at(0).value_or(""); }

TEST_F(PanelSession, EmptyStoreGivesTheDefaults) {
  OpenPanel();
  EXPECT_EQ(Settings.Force, 20);
  EXPECT_EQ(Settings.Shadow, 10);
  EXPECT_EQ(Settings.Falloff, 250);
  EXPECT_EQ(Settings.SampleSize, 0);
  EXPECT_EQ(Settings.PositionSource, 0);
  EXPECT_EQ(Settings.RenderMode, 0);
  // With each switch at 0 or 1, the sum is 0 only if all five are off.
  EXPECT_EQ(Settings.DistanceFade + Settings.Glow + Settings.Rays + Settings.Darken +
                Settings.Lighten,
            0);
  EXPECT_EQ(Settings.Multiplier, 1.0);
  EXPECT_EQ(Settings.FadeMultiplier, 1.0);
  EXPECT_EQ(Settings.ShadeForce, 1.0);
  // The host's default range is white; premultiplied by full alpha it stays.
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(Settings.ColourRamp[128][k], 255);
  // The fixture's image is 641 wide, an odd width, so this shows that the centre is halved in
  // whole numbers: 320, not 320.5.
  EXPECT_EQ(Settings.LightX, 320.0); // 641 / 2
  EXPECT_EQ(Settings.LightY, 240.0);
  EXPECT_STREQ(PresetDirectory, "");
  EXPECT_STREQ(PresetFileName, "");
  int32_t x = -1, y = -1, width = 0, height = 0, flags = 0;
  ASSERT_EQ(TBUDialogGeometry(Host.Panel(), &x, &y, &width, &height, &flags), 1);
  EXPECT_EQ(width, 300);
  EXPECT_EQ(height, 273);
  // 16 is the flag value for a panel without a complete stored position;
  // StoredPanelPositionDecidesPlaceAndFlags shows when it turns to 0.
  EXPECT_EQ(flags, 16);
  EXPECT_STREQ(TBUDialogTitle(Host.Panel()), "Solvane V1.20");
  EXPECT_EQ(TBUDialogShown(Host.Panel()), 1);
  EXPECT_EQ(CurrentFilterRecord, &Host.Record());
  EXPECT_EQ(PanelDialog, Host.Panel());
}

TEST_F(PanelSession, ReadsEveryKeyInOrderWithItsBufferSize) {
  OpenPanel();
  // The number beside each key is the buffer size the plug-in announces to the host. Only COLORS
  // and PATH need more than 255. The light's X and Y, which closing writes, are not in this list.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"WIN_X", 255},      {"WIN_Y", 255},          {"FORCE", 255},          {"SHADOW", 255},
      {"SAMPLESIZE", 255}, {"POSITIONSOURCE", 255}, {"FALLOFF", 255},        {"DISTANCEFADE", 255},
      {"GLOW", 255},       {"RAYS", 255},           {"DARKEN", 255},         {"LIGHTEN", 255},
      {"RENDERMODE", 255}, {"MULTIPLIER", 255},     {"FADEMULTIPLIER", 255}, {"SHADEFORCE", 255},
      {"COLORS", 10239},   {"PATH", 1023},          {"FILENAME", 255},
  };
  std::vector<std::pair<std::string, int32_t>> read;
  // Opening also reads the language keys and, at PI_Open, WASOPEN. Both are filtered out so that
  // the order of the settings alone is compared.
  for (const hostkit::JournalEntry &e : Host.JournalOf(729))
    if (SectionOf(e) == "Solvane" && KeyOf(e) != "WASOPEN")
      read.emplace_back(KeyOf(e), int32_t(e.Words.at(4)));
  EXPECT_EQ(read, expected);
}

// X and Y are compared only where a position is stored and is not "none"; in the other cases they
// are fillers. Flags is compared in each case.
struct PositionCase {
  const char *WinX, *WinY; // null: not stored
  int32_t X, Y, Flags;
};

TEST_F(PanelSession, StoredPanelPositionDecidesPlaceAndFlags) {
  // Flags is 16 as soon as one coordinate is "none" or absent, and 0 when both hold some other
  // text, even one that is no number: "abc" reads as 0 and still counts as a position. The word is
  // matched by exact case, so "None" also reads as 0 with flags 0. Blanks before a number are
  // skipped: " 9" gives 9.
  const PositionCase cases[] = {
      {"none", "120", 0, 120, 16}, {"40", "60", 40, 60, 0},  {"40", nullptr, 40, 0, 16},
      {"abc", "7", 0, 7, 0},       {"-15", " 9", -15, 9, 0}, {"None", "1", 0, 1, 0},
  };
  for (const PositionCase &c : cases) {
    SCOPED_TRACE(std::string(c.WinX) + " / " + (c.WinY ? c.WinY : "(absent)"));
    TBUReset();
    // Each case gets a host with an empty store of its own, so a key set by one case cannot reach
    // the next; the fixture's Host stays unopened here.
    hostkit::HostSession host{LinkedPluginEntryPoints()};
    host.SetImage(hostkit::HostImage::Filled(10, 10, 0));
    host.Preferences().Set("Solvane", "WIN_X", c.WinX);
    if (c.WinY) host.Preferences().Set("Solvane", "WIN_Y", c.WinY);
    ASSERT_EQ(host.Open(), 1);
    ASSERT_EQ(host.Parameters(), 1);
    int32_t x = 0, y = 0, width = 0, height = 0, flags = -1;
    ASSERT_EQ(TBUDialogGeometry(host.Panel(), &x, &y, &width, &height, &flags), 1);
    EXPECT_EQ(flags, c.Flags);
    if (std::string(c.WinX) != "none") {
      EXPECT_EQ(x, c.X);
    }
    if (c.WinY && std::string(c.WinY) != "none") {
      EXPECT_EQ(y, c.Y);
    }
    // A later case opens a panel of its own.
    host.UserClosePanel(0);
    // PanelDialog is a global that outlives this case's host, and the next case must start without
    // a panel.
    PanelDialog = nullptr;
  }
}

TEST_F(PanelSession, SecondCallWhileOpenOnlyChoosesTheLanguageAndRaises) {
  OpenPanel();
  // The panel now holds 77 and the store 5, so Settings.Force tells afterwards whether the second
  // call read the store again.
  ASSERT_EQ(Host.UserType(ItemStrength, "77"), 1);
  Host.Preferences().Set("Solvane", "FORCE", "5");
  Host.ClearJournal();
  EXPECT_EQ(Host.Parameters(), 1);
  for (const hostkit::JournalEntry &e : Host.JournalOf(729))
    EXPECT_EQ(SectionOf(e), "multilanguage");
  // These are the five language keys: prefered and language0 to language3.
  EXPECT_EQ(Count(729), 5);
  ASSERT_EQ(Count(230), 1);
  EXPECT_EQ(Host.JournalOf(230)[0].Words, (std::vector<HostWord>{3, HostWord(Host.PanelWindow())}));
  // Five reads and one raise make up the whole journal, so the second call asks nothing else of
  // the host.
  EXPECT_EQ(int32_t(Host.Journal().size()), 6);
  EXPECT_EQ(Host.RaiseCount(), 1);
  EXPECT_EQ(Settings.Force, 77);
  EXPECT_EQ(TBUDialogCount(), 1);
}

// The middle state between closed and open: the dialog exists but has no window. Parameters then
// reads the store again, unlike the call that finds a window, yet keeps the same dialog object.
TEST_F(PanelSession, PanelWithoutWindowIsRefilledAndShownAgainNotRebuilt) {
  OpenPanel();
  TBDialog *panel = Host.Panel();
  ASSERT_EQ(Host.UserType(ItemStrength, "77"), 1);
  Host.Preferences().Set("Solvane", "FORCE", "5");
  // The toolbox's record as it is before the panel has a window.
  panel->Window = 0;
  // Drops the calls of the first opening, whose TBCreateDialog would otherwise be found below.
  TBUClearCalls();
  EXPECT_EQ(Host.Parameters(), 1);
  // 5 comes from the store: the typed 77 is overwritten because the panel is refilled before it is
  // shown.
  EXPECT_EQ(Settings.Force, 5);
  EXPECT_EQ(Host.RaiseCount(), 0);
  EXPECT_EQ(TBUDialogCount(), 1);
  EXPECT_EQ(Host.Panel(), panel);
  EXPECT_TRUE(ToolboxCalls("TBCreateDialog").empty());
  EXPECT_EQ(ToolboxCalls("TBDisplayDialog").size(), 1u);
  EXPECT_NE(panel->Window, 0);
}

TEST_F(PanelSession, ClosingWritesEverySettingBackInOrder) {
  OpenPanel();
  // Nearly every setting is moved off its default, mostly to a value of its own, so that a key
  // written from the wrong field shows up in the table below.
  ASSERT_EQ(Host.UserType(ItemStrength, "42"), 1);
  ASSERT_EQ(Host.UserCheck(ItemLighted, 1), 1);
  ASSERT_EQ(Host.UserType(ItemSize, "7"), 1);
  ASSERT_EQ(Host.UserType(ItemFalloff, "300"), 1);
  ASSERT_EQ(Host.UserType(ItemSampling, "3"), 1);
  ASSERT_EQ(Host.UserChoosePopupValue(ItemQuality, 1), 1);
  ASSERT_EQ(Host.UserCheck(ItemFade, 1), 1);
  // Item names and keys cross here: the Multiplier box ends up under FADEMULTIPLIER (2.500000),
  // while the Density box ends up under MULTIPLIER (0.333333).
  ASSERT_EQ(Host.UserType(ItemMultiplier, "2.5"), 1);
  ASSERT_EQ(Host.UserCheck(ItemHaze, 1), 1);
  ASSERT_EQ(Host.UserType(ItemDensity, "0.333333333"), 1);
  ASSERT_EQ(Host.UserCheck(ItemRaytracing, 1), 1);
  ASSERT_EQ(Host.UserType(ItemPower, "33"), 1);
  // The light is written with two decimals, so 123.456 becomes "123.46" and -2.5 becomes "-2.50";
  // the multipliers and SHADEFORCE get six.
  ASSERT_EQ(Host.UserType(ItemLightX, "123.456"), 1);
  ASSERT_EQ(Host.UserType(ItemLightY, "-2.5"), 1);
  ASSERT_EQ(Host.UserChoosePopupValue(ItemPath, 1), 1);
  ASSERT_EQ(TBUMoveDialog(Host.Panel(), 15, 25), 1);
  CopyText(PresetDirectory, PresetDirectorySize, "/some/where");
  CopyText(PresetFileName, PresetFileNameSize, "scene.light");
  // From here the journal holds only what closing does, which lets the writes be checked by index.
  Host.ClearJournal();

  // The argument is the flag that WASOPEN records: 1 is written as "YES", 0 as "NO".
  ASSERT_EQ(Host.UserClosePanel(1), 1);
  EXPECT_EQ(Host.Panel(), nullptr);
  EXPECT_EQ(PanelDialog, nullptr);

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"WIN_X", "15"},
      {"WIN_Y", "25"},
      {"X", "123.46"},
      {"Y", "-2.50"},
      {"FORCE", "42"},
      {"SHADOW", "7"},
      {"SAMPLESIZE", "3"},
      {"POSITIONSOURCE", "1"},
      {"FALLOFF", "300"},
      {"DISTANCEFADE", "1"},
      {"GLOW", "1"},
      {"RAYS", "1"},
      {"DARKEN", "0"},
      {"LIGHTEN", "1"},
      {"RENDERMODE", "1"},
      {"MULTIPLIER", "0.333333"},
      {"FADEMULTIPLIER", "2.500000"},
      {"SHADEFORCE", "33.000000"},
  };
  const std::vector<hostkit::JournalEntry> writes = Host.JournalOf(728);
  // 18 table rows plus COLORS, PATH, FILENAME and WASOPEN give 22 writes. The check is fatal
  // because the indexing below, up to writes[21], relies on it.
  ASSERT_EQ(writes.size(), expected.size() + 4);
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(SectionOf(writes[k]), "Solvane");
    EXPECT_EQ(KeyOf(writes[k]), expected[k].first);
    EXPECT_EQ(writes[k].Texts.at(2).value_or("?"), expected[k].second) << expected[k].first;
    EXPECT_EQ(writes[k].Words.at(3), 0);
    EXPECT_EQ(writes[k].Words.at(4), 0);
  }
  EXPECT_EQ(KeyOf(writes[18]), "COLORS");
  // The colours are stored as one text of exactly 3072 characters;
  // MalformedStoredTextsNeverFailTheOpening shows that one character less makes the opening ignore
  // it.
  EXPECT_EQ(writes[18].Texts.at(2).value_or("").size(), 3072u);
  EXPECT_EQ(KeyOf(writes[19]), "PATH");
  EXPECT_EQ(writes[19].Texts.at(2).value_or(""), "/some/where");
  EXPECT_EQ(KeyOf(writes[20]), "FILENAME");
  EXPECT_EQ(writes[20].Texts.at(2).value_or(""), "scene.light");
  EXPECT_EQ(KeyOf(writes[21]), "WASOPEN");
  EXPECT_EQ(writes[21].Texts.at(2).value_or(""), "YES");
}

TEST_F(PanelSession, ReopeningReadsBackWhatClosingWroteButCentresTheLight) {
  Host.Preferences().Set("Solvane", "COLORS", std::string(3072, '0'));
  OpenPanel();
  ASSERT_EQ(Host.UserType(ItemStrength, "42"), 1);
  ASSERT_EQ(Host.UserCheck(ItemShaded, 1), 1);
  ASSERT_EQ(Host.UserType(ItemPower, "12.5"), 1);
  ASSERT_EQ(Host.UserType(ItemLightX, "5"), 1);
  Host.SetColourRangeEntry(9, 10, 20, 30, 255);
  ASSERT_EQ(Host.UserClick(ItemColors), 1);
  CopyText(PresetFileName, PresetFileNameSize, "kept.light");
  // Taken after the last edit, as the reference for the byte-wise comparison of the colour ramp.
  const RenderSettings before = Settings;
  ASSERT_EQ(TBUMoveDialog(Host.Panel(), 33, 44), 1);
  ASSERT_EQ(Host.UserClosePanel(0), 1);
  EXPECT_EQ(Host.Preferences().Get("Solvane", "X"), "5.00");

  // Settings and the file name are globals that survive the closing. Wiping them makes sure that
  // the values found after reopening were read from the store.
  Settings = RenderSettings{};
  PresetFileName[0] = '\0';
  // A new image size separates the two possible sources of the light position: the stored X is
  // 5.00, the old centre 320, the new centre 100 / 2 = 50. For Y, 51 / 2 gives 25.
  Host.SetImage(hostkit::HostImage::Filled(100, 51, 0));
  ASSERT_EQ(Host.Parameters(), 1);
  EXPECT_EQ(Settings.Force, 42);
  EXPECT_EQ(Settings.Darken, 1);
  EXPECT_EQ(Settings.ShadeForce, 12.5);
  EXPECT_EQ(0, std::memcmp(Settings.ColourRamp, before.ColourRamp, sizeof before.ColourRamp));
  EXPECT_EQ(Settings.LightX, 50.0);
  EXPECT_EQ(Settings.LightY, 25.0);
  EXPECT_STREQ(PresetFileName, "kept.light");
  int32_t x = 0, y = 0, width = 0, height = 0, flags = -1;
  ASSERT_EQ(TBUDialogGeometry(Host.Panel(), &x, &y, &width, &height, &flags), 1);
  EXPECT_EQ(x, 33);
  EXPECT_EQ(y, 44);
  // Closing stored both coordinates, so the panel no longer gets the 16 of a first opening.
  EXPECT_EQ(flags, 0);
}

TEST_F(PanelSession, MalformedStoredTextsNeverFailTheOpening) {
  Host.Preferences().Set("Solvane", "FORCE", "strong");
  Host.Preferences().Set("Solvane", "MULTIPLIER", "thick");
  // Leading blanks are skipped and reading stops at the first character that is no digit, which
  // leaves -12.
  Host.Preferences().Set("Solvane", "SHADOW", "  -12xyz");
  Host.Preferences().Set("Solvane", "COLORS", std::string(3071, '1'));
  OpenPanel();
  EXPECT_EQ(Settings.Force, 1);        // 0, held to the Strength box's 1 … 100
  // A text without a number does not bring in the default: with the key absent the same field
  // becomes 1.0, as EmptyStoreGivesTheDefaults shows.
  EXPECT_EQ(Settings.Multiplier, 0.0); // as it was since loading
  EXPECT_EQ(Settings.Shadow, 1);       // -12, held to the Size box's 1 … 100
  EXPECT_EQ(Settings.ColourRamp[3][0], 255); // the host's white range
}

struct WasOpenCase {
  const char *Name;
  const char *Stored; // null: not stored
  bool Reopens;
};
// GoogleTest finds this overload through the argument's type and prints the case name instead of
// the bytes of the struct.
void PrintTo(const WasOpenCase &c, std::ostream *os) { *os << c.Name; }

class WasOpenAtOpen : public PanelSession, public ::testing::WithParamInterface<WasOpenCase> {};

TEST_P(WasOpenAtOpen, ReopensOnlyForYesInAnyCase) {
  if (GetParam().Stored) Host.Preferences().Set("Solvane", "WASOPEN", GetParam().Stored);
  // Only PI_Open is sent, without PI_Parameters, so a panel found afterwards was opened by PI_Open
  // itself.
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_EQ(Host.Panel() != nullptr, GetParam().Reopens);
  std::vector<hostkit::JournalEntry> reads;
  for (const hostkit::JournalEntry &e : Host.JournalOf(729))
    if (KeyOf(e) == "WASOPEN") reads.push_back(e);
  // The key is read exactly once whatever it holds, and also when it is absent.
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(SectionOf(reads[0]), "Solvane");
  // Text 3 is the default handed to the host with the read; it is what keeps the panel closed when
  // nothing is stored.
  EXPECT_EQ(reads[0].Texts.at(3).value_or("?"), "NO");
  EXPECT_EQ(reads[0].Words.at(4), 255);
}

// "y" and "yes " show that the whole text must match, not just its beginning. The lambda turns
// Name into the test's name, so names must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, WasOpenAtOpen,
    ::testing::Values(WasOpenCase{"Upper", "YES", true}, WasOpenCase{"Lower", "yes", true},
                      WasOpenCase{"Mixed", "yEs", true}, WasOpenCase{"No", "NO", false},
                      WasOpenCase{"Empty", "", false}, WasOpenCase{"Prefix", "y", false},
                      WasOpenCase{"TrailingBlank", "yes ", false},
                      WasOpenCase{"Absent", nullptr, false}),
    [](const ::testing::TestParamInfo<WasOpenCase> &p) { return std::string(p.param.Name); });

TEST_F(PanelSession, ClosedWithFlagZeroStaysClosedAtTheNextOpen) {
  OpenPanel();
  ASSERT_EQ(Host.UserClosePanel(0), 1);
  EXPECT_EQ(Host.Preferences().Get("Solvane", "WASOPEN"), "NO");
  // Closing and opening the same host session keeps its preference store, which carries WASOPEN
  // across.
  Host.Close();
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_EQ(Host.Panel(), nullptr);
}

TEST_F(PanelSession, ClosedWithTheFlagReopensAtTheNextOpen) {
  OpenPanel();
  ASSERT_EQ(Host.UserClosePanel(1), 1);
  Host.Close();
  ASSERT_EQ(Host.Open(), 1);
  EXPECT_NE(Host.Panel(), nullptr);
  EXPECT_EQ(TBUDialogShown(Host.Panel()), 1);
}

TEST_F(PanelSession, PanelThatCannotBeCreatedIsReportedAndTriedAgain) {
  ASSERT_EQ(Host.Open(), 1);
  // Arms a single failure: the second Parameters call below succeeds without anything being reset.
  TBUFailDialogCreation(1);
  EXPECT_EQ(Host.Parameters(), 0);
  EXPECT_EQ(Host.Panel(), nullptr);
  // The failed attempt must leave no dialog pointer behind, or the next call would take the panel
  // for an existing one instead of building it.
  EXPECT_EQ(PanelDialog, nullptr);
  ASSERT_EQ(Host.ShownMessages().size(), 1u);
  EXPECT_EQ(Host.ShownMessages()[0], "Can't create requester !");
  EXPECT_EQ(Host.Parameters(), 1);
  EXPECT_NE(Host.Panel(), nullptr);
}

TEST_F(PanelSession, ClosingWhilePickingStopsThePicking) {
  OpenPanel();
  ASSERT_EQ(Host.UserClick(ItemSet), 1);
  ASSERT_TRUE(Host.PickingActive());
  ASSERT_EQ(Host.UserClosePanel(0), 1);
  // Both sides are checked: the plug-in's own global here, then the host's view of the picking.
  EXPECT_EQ(PickingActive, 0);
  EXPECT_FALSE(Host.PickingActive());
  // The journal is not cleared in this test, so service 329 is called once in the whole session,
  // by the closing and not by the start of the picking.
  EXPECT_EQ(Count(329), 1);
}

} // namespace
