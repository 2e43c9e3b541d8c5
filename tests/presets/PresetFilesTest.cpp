// Preset files on disk: saving and loading through the File popup, a load in
// a fresh process, malformed files, and replacing an existing preset.
#include "tests/presets/ChildProcess.h"
#include "tests/presets/PresetSession.h"

#include "base/PluginState.h"
#include "panel/PanelEvents.h"
#include "panel/PanelLayout.h"
#include "panel/Presets.h"
#include "settings/RenderSettings.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <functional>

#include <ostream>

#if !defined(_WIN32)
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using presettest::EntryLoad;
using presettest::EntrySave;
using presettest::PresetSession;

// Entry i: red i, green 255 - i, blue i / 2, alpha 255 - i / 4.
std::string DistinctRampText() {
  std::string text;
  char group[16];
  for (int32_t i = 0; i < 256; ++i) {
    // A group is 12 digits, so i = 100 gives 100155050230, and the whole text is 256 × 12 = 3072
    // characters. The malformed ramps of 3071 and 3073 characters below miss that length by one on
    // either side.
    std::snprintf(group, sizeof group, "%03d%03d%03d%03d", i, 255 - i, i / 2, 255 - i / 4);
    text += group;
  }
  return text;
}

// Finds the channels through the record's index fields, because the byte order within a ramp entry
// is the host's to choose. ASSERT ends the helper at the first wrong byte instead of printing up
// to 1024 failures.
void ExpectDistinctRamp(const FilterRecord &r) {
  for (int32_t i = 0; i < 256; ++i) {
    const uint8_t *e = Settings.ColourRamp[i];
    ASSERT_EQ(e[r.RedIndex], i) << i;
    ASSERT_EQ(e[r.GreenIndex], 255 - i) << i;
    ASSERT_EQ(e[r.BlueIndex], i / 2) << i;
    ASSERT_EQ(e[r.AlphaIndex], 255 - i / 4) << i;
  }
}

// What the user sets before saving, and what a load must give back.
void SetEverythingThroughThePanel(hostkit::HostSession &host) {
  // These fourteen values all differ from what a load falls back on, such as 20 for Strength, 10
  // for Size and 250 for Falloff, so a load that read nothing could not pass. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(host.UserType(ItemStrength, "42"), 1);
  ASSERT_EQ(host.UserCheck(ItemLighted, 1), 1);
  ASSERT_EQ(host.UserCheck(ItemShaded, 1), 1);
  ASSERT_EQ(host.UserType(ItemSize, "7"), 1);
  ASSERT_EQ(host.UserType(ItemPower, "33"), 1);
  ASSERT_EQ(host.UserType(ItemFalloff, "300"), 1);
  ASSERT_EQ(host.UserType(ItemSampling, "3"), 1);
  ASSERT_EQ(host.UserChoosePopupValue(ItemQuality, 1), 1);
  ASSERT_EQ(host.UserCheck(ItemFade, 1), 1);
  ASSERT_EQ(host.UserType(ItemMultiplier, "2.5"), 1);
  ASSERT_EQ(host.UserCheck(ItemHaze, 1), 1);
  ASSERT_EQ(host.UserType(ItemDensity, "0.3333333333"), 1);
  ASSERT_EQ(host.UserCheck(ItemRaytracing, 1), 1);
  ASSERT_EQ(host.UserChoosePopupValue(ItemPath, 1), 1);
}

// Panel items and settings carry different names: Strength sets Force, Size sets Shadow, Power
// sets ShadeForce, Quality sets RenderMode, Haze sets Glow and Path sets PositionSource. Take care
// with Multiplier: the item of that name sets FadeMultiplier, while Density sets Multiplier.
void ExpectEverythingSet(const FilterRecord &record) {
  EXPECT_EQ(Settings.Force, 42);
  EXPECT_EQ(Settings.Lighten, 1);
  EXPECT_EQ(Settings.Darken, 1);
  EXPECT_EQ(Settings.Shadow, 7);
  EXPECT_EQ(Settings.ShadeForce, 33.0);
  EXPECT_EQ(Settings.Falloff, 300);
  EXPECT_EQ(Settings.SampleSize, 3);
  EXPECT_EQ(Settings.RenderMode, 1);
  EXPECT_EQ(Settings.DistanceFade, 1);
  EXPECT_EQ(Settings.FadeMultiplier, 2.5);
  EXPECT_EQ(Settings.Glow, 1);
  EXPECT_EQ(Settings.Multiplier, 0.333333); // six decimals in the file
  EXPECT_EQ(Settings.Rays, 1);
  EXPECT_EQ(Settings.PositionSource, 1);
  ExpectDistinctRamp(record);
}

TEST_F(PresetSession, SavedSettingsComeBackInAFreshProcess) {
  // The steps through the panel leave the ramp alone, so it comes in through the host's
  // preferences, stored before the panel opens.
  Host.Preferences().Set("Solvane", "COLORS", DistinctRampText());
  OpenPanel();
  SetEverythingThroughThePanel(Host);
  ASSERT_EQ(Choose(EntrySave, In("scene")), 1);
  const std::string path = In("scene.light");
  ASSERT_FALSE(presettest::ReadWholeFile(path).empty());
  EXPECT_EQ(RunTestInChildProcess("PresetFreshProcess.DISABLED_LoadsWhatWasSaved",
                                  "SOLVANE_PRESET_FILE", path),
            0);
  // The child leaves this behind only when all of its checks passed.
  EXPECT_EQ(presettest::ReadWholeFile(path + ".checked"), "ok");
}

// Run only by the test above, in a process of its own.
TEST(PresetFreshProcess, DISABLED_LoadsWhatWasSaved) {
  const char *path = std::getenv("SOLVANE_PRESET_FILE");
  ASSERT_NE(path, nullptr);
  ASSERT_NE(path[0], '\0');
  TBUReset();
  hostkit::HostSession host{LinkedPluginEntryPoints()};
  host.SetImage(hostkit::HostImage::Filled(64, 64, 0));
  ASSERT_EQ(host.Open(), 1);
  ASSERT_EQ(host.Parameters(), 1);
  // Strength is at its default in this process, so the 42 expected after the load can have come
  // only from the file.
  ASSERT_EQ(Settings.Force, 20);
  // The light position is not among the saved entries, so a value typed before the load must still
  // be there after it. LightY, not typed, is expected at 32, half of the 64-pixel image.
  ASSERT_EQ(host.UserType(ItemLightX, "12.25"), 1);
  host.QueueRequesterPath(path);
  ASSERT_EQ(host.UserChoosePopupEntry(ItemFileMenu, EntryLoad), 1);
  ExpectEverythingSet(host.Record());
  EXPECT_EQ(Settings.LightX, 12.25);
  EXPECT_EQ(Settings.LightY, 32.0);
  // The loaded flags reach the panel: Stroke disables placing, Apply is on.
  TBUItemInfo set{}, apply{};
  TBUFindItem(host.Panel(), ItemSet, &set);
  TBUFindItem(host.Panel(), ItemApply, &apply);
  EXPECT_NE(set.Flags & TBFlagDisabled, 0);
  EXPECT_EQ(apply.Flags & TBFlagDisabled, 0);
  host.UserClosePanel(0);
  EXPECT_EQ(host.Close(), 1);
  // HasFailure also sees failures inside the helpers, whose ASSERTs return to this test without
  // ending it.
  if (!::testing::Test::HasFailure())
    presettest::WriteWholeFile(std::string(path) + ".checked", "ok");
}

TEST_F(PresetSession, SaveWritesTheFifteenEntriesInOrder) {
  Host.Preferences().Set("Solvane", "COLORS", DistinctRampText());
  Host.Preferences().Set("Solvane", "MULTIPLIER", "50");
  OpenPanel();
  Host.ClearJournal();
  ASSERT_EQ(Choose(EntrySave, In("order")), 1);
  // Written beside the name, then opened again and read back, before the
  // name takes it.
  ASSERT_EQ(Count(738), 2);
  EXPECT_EQ(Host.JournalOf(738)[0].Texts.at(0).value_or(""), In("order.light.solvane-new"));
  // The second argument is 1 when the file is opened for writing and 0 when it is opened to be
  // read back.
  EXPECT_EQ(Host.JournalOf(738)[0].Words.at(1), 1);
  EXPECT_EQ(Host.JournalOf(738)[1].Texts.at(0).value_or(""), In("order.light.solvane-new"));
  EXPECT_EQ(Host.JournalOf(738)[1].Words.at(1), 0);
  // Order and spelling are both fixed here: integers as plain digits, the three reals with six
  // decimals, so the preference "50" is saved as 50.000000.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"FORCE", "20"},
      {"SHADOW", "10"},
      {"SAMPLESIZE", "0"},
      {"POSITIONSOURCE", "0"},
      {"FALLOFF", "250"},
      {"DISTANCEFADE", "0"},
      {"GLOW", "0"},
      {"RAYS", "0"},
      {"DARKEN", "0"},
      {"LIGHTEN", "0"},
      {"RENDERMODE", "0"},
      {"MULTIPLIER", "50.000000"},
      {"FADEMULTIPLIER", "1.000000"},
      {"SHADEFORCE", "1.000000"},
      {"COLORS", DistinctRampText()},
  };
  const std::vector<hostkit::JournalEntry> writes = Host.JournalOf(741);
  ASSERT_EQ(writes.size(), expected.size());
  // The writes and the first close must all use the handle of the first opening; the second
  // opening serves only the reading back.
  const HostWord handle = Host.JournalOf(738)[0].Result;
  for (size_t k = 0; k < writes.size(); ++k) {
    EXPECT_EQ(writes[k].Words.at(0), handle);
    EXPECT_EQ(writes[k].Texts.at(1).value_or(""), "Solvane");
    EXPECT_EQ(writes[k].Texts.at(2).value_or(""), expected[k].first);
    EXPECT_EQ(writes[k].Texts.at(3).value_or(""), expected[k].second) << expected[k].first;
  }
  ASSERT_EQ(Count(739), 2);
  EXPECT_EQ(Host.JournalOf(739)[0].Words.at(0), handle);
  EXPECT_EQ(Host.JournalOf(739)[0].Words.at(1), 0);
  EXPECT_EQ(presettest::ListDirectory(Dir), (std::vector<std::string>{"order.light"}));
  // And on disk, in the host's own keyed-file form.
  hostkit::IniStore onDisk;
  // Reads the file with the test host's own store, so an error that the plug-in's save and load
  // had in common could not hide.
  ASSERT_TRUE(onDisk.LoadFile(In("order.light")));
  EXPECT_EQ(onDisk.Entries("Solvane").size(), 15u);
  EXPECT_EQ(onDisk.Get("Solvane", "MULTIPLIER"), "50.000000");
}

TEST_F(PresetSession, LoadReadsTheFifteenEntriesWithTheirDefaultsAndSizes) {
  OpenPanel();
  hostkit::IniStore file;
  file.Set("Solvane", "FORCE", "3");
  ASSERT_TRUE(file.SaveFile(In("sizes.light")));
  Host.ClearJournal();
  ASSERT_EQ(Choose(EntryLoad, In("sizes.light")), 1);
  // A row is the key, the default text and the size handed to the host. The ramp's 3072 characters
  // would not fit the 255 of the other entries, so it gets 10239.
  const std::vector<std::tuple<std::string, std::string, int32_t>> expected = {
      {"FORCE", "20", 255},         {"SHADOW", "10", 255},    {"SAMPLESIZE", "0", 255},
      {"POSITIONSOURCE", "0", 255}, {"FALLOFF", "250", 255},  {"DISTANCEFADE", "0", 255},
      {"GLOW", "0", 255},           {"RAYS", "0", 255},       {"DARKEN", "0", 255},
      {"LIGHTEN", "0", 255},        {"RENDERMODE", "0", 255}, {"MULTIPLIER", "1", 255},
      {"FADEMULTIPLIER", "1", 255}, {"SHADEFORCE", "1", 255}, {"COLORS", "", 10239},
  };
  const std::vector<hostkit::JournalEntry> reads = Host.JournalOf(740);
  ASSERT_EQ(reads.size(), expected.size());
  for (size_t k = 0; k < reads.size(); ++k) {
    EXPECT_EQ(reads[k].Texts.at(1).value_or(""), "Solvane");
    EXPECT_EQ(reads[k].Texts.at(2).value_or(""), std::get<0>(expected[k]));
    // The default of COLORS is the empty string, so a missing argument has to turn into something
    // else, or the two could not be told apart.
    EXPECT_EQ(reads[k].Texts.at(4).value_or("?"), std::get<1>(expected[k]));
    EXPECT_EQ(reads[k].Words.at(5), std::get<2>(expected[k]));
  }
  EXPECT_EQ(Settings.Force, 3);
  EXPECT_EQ(Host.JournalOf(738)[0].Words.at(1), 0);
}

// --- Malformed files ------------------------------------------------------------

struct MalformedCase {
  const char *Name;
  std::vector<std::pair<std::string, std::string>> Entries;
  std::function<void(const FilterRecord &)> Check;
};
// Google Test finds this function by its name and prints the case's name on failure instead of the
// raw bytes of the struct.
void PrintTo(const MalformedCase &c, std::ostream *os) { *os << c.Name; }

// Premultiplying scales by alpha: 200 × 128 / 255 is 100.4 and is stored as 100, and in the same
// way 100 gives 50 and 50 gives 25. Entry 1 is checked as well, to show that the fill did not stop
// after entry 0.
void ExpectHostRange(const FilterRecord &r) {
  // Entry 0 of the host's range is 200 100 50 128, premultiplied.
  EXPECT_EQ(Settings.ColourRamp[0][r.RedIndex], 100);
  EXPECT_EQ(Settings.ColourRamp[0][r.GreenIndex], 50);
  EXPECT_EQ(Settings.ColourRamp[0][r.BlueIndex], 25);
  EXPECT_EQ(Settings.ColourRamp[0][r.AlphaIndex], 128);
  EXPECT_EQ(Settings.ColourRamp[1][r.RedIndex], 255);
}

class MalformedPreset : public PresetSession,
                        public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedPreset, LoadsWithDefaultsAndConversions) {
  OpenPanel();
  Host.SetColourRangeEntry(0, 200, 100, 50, 128);
  // What memory holds before the load, all different from the defaults.
  Settings.Force = 55;
  Settings.Shadow = 66;
  Settings.Multiplier = 7.5;
  // Bytes of 9 match neither the host's range nor a result expected below, so a ramp left as it
  // was would be noticed.
  std::memset(Settings.ColourRamp, 9, sizeof Settings.ColourRamp);
  hostkit::IniStore file;
  // The same key in a foreign section must not be picked up. It also gives the NoEntriesAtAll case
  // a file that exists and has content.
  file.Set("Other", "FORCE", "77");
  for (const auto &[key, value] : GetParam().Entries)
    file.Set("Solvane", key, value);
  ASSERT_TRUE(file.SaveFile(In("bad.light")));
  ASSERT_EQ(Choose(EntryLoad, In("bad.light")), 1);
  EXPECT_TRUE(Host.ShownMessages().empty());
  GetParam().Check(Host.Record());
}

std::string RampOfLength(size_t length) { return std::string(length, '7'); }

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedPreset,
    ::testing::Values(
        MalformedCase{"MissingForce",
                      {{"SHADOW", "3"}},
                      [](const FilterRecord &) {
                        EXPECT_EQ(Settings.Force, 20);
                        EXPECT_EQ(Settings.Shadow, 3);
                      }},
        MalformedCase{"LettersForInteger",
                      {{"FORCE", "strong"}, {"FALLOFF", " 12px"}},
                      [](const FilterRecord &) {
                        EXPECT_EQ(Settings.Force, 1); // 0, held to the box's 1 … 100
                        EXPECT_EQ(Settings.Falloff, 12);
                      }},
        MalformedCase{"LettersForReal",
                      {{"MULTIPLIER", "thick"}, {"SHADEFORCE", "2.5e1x"}},
                      [](const FilterRecord &) {
                        // A text that holds no number leaves the field as it was, 7.5 here,
                        // whereas a missing entry gives the default 1. In "2.5e1x" the number ends
                        // before the x and is 25.
                        EXPECT_EQ(Settings.Multiplier, 7.5);
                        EXPECT_EQ(Settings.ShadeForce, 25.0);
                      }},
        MalformedCase{"RampTooShort", {{"COLORS", RampOfLength(3071)}}, ExpectHostRange},
        MalformedCase{"RampTooLong", {{"COLORS", RampOfLength(3073)}}, ExpectHostRange},
        MalformedCase{"RampMissing", {{"FORCE", "1"}}, ExpectHostRange},
        MalformedCase{"RampWithLetters",
                      {{"COLORS", "255128000255" + std::string(3060, 'x')}},
                      [](const FilterRecord &r) {
                        // Twelve good digits and 3060 letters make up the required 3072, so the
                        // ramp is accepted and entry 0 is read as written. Groups of letters read
                        // as 0, in alpha too.
                        EXPECT_EQ(Settings.ColourRamp[0][r.RedIndex], 255);
                        EXPECT_EQ(Settings.ColourRamp[0][r.GreenIndex], 128);
                        EXPECT_EQ(Settings.ColourRamp[0][r.BlueIndex], 0);
                        EXPECT_EQ(Settings.ColourRamp[0][r.AlphaIndex], 255);
                        for (int32_t k = 0; k < 4; ++k)
                          EXPECT_EQ(Settings.ColourRamp[1][k], 0);
                      }},
        MalformedCase{"NoEntriesAtAll",
                      {},
                      [](const FilterRecord &r) {
                        EXPECT_EQ(Settings.Force, 20);
                        EXPECT_EQ(Settings.Shadow, 10);
                        EXPECT_EQ(Settings.Falloff, 250);
                        EXPECT_EQ(Settings.SampleSize, 0);
                        EXPECT_EQ(Settings.Multiplier, 1.0);
                        EXPECT_EQ(Settings.FadeMultiplier, 1.0);
                        EXPECT_EQ(Settings.ShadeForce, 1.0);
                        ExpectHostRange(r);
                      }}),
    [](const ::testing::TestParamInfo<MalformedCase> &p) { return std::string(p.param.Name); });

TEST_F(PresetSession, LoadingEndsPickingKeepsTheLightAndRefreshesThePanel) {
  OpenPanel();
  hostkit::IniStore file;
  file.Set("Solvane", "GLOW", "1");
  file.Set("Solvane", "FALLOFF", "40");
  ASSERT_TRUE(file.SaveFile(In("haze.light")));
  ASSERT_EQ(Host.UserType(ItemLightX, "17.5"), 1);
  // This click starts picking, and a light position has been typed before it, so the load has
  // something to end and something to keep.
  ASSERT_EQ(TBUClick(Host.Panel(), ItemSet), 1);
  ASSERT_EQ(PickingActive, 1);
  const int32_t redisplays = TBUDialogRedisplayCount(Host.Panel());
  const size_t ghosts = GhostCommands().size();
  Host.ClearJournal();
  ASSERT_EQ(Choose(EntryLoad, In("haze.light")), 1);
  EXPECT_EQ(PickingActive, 0);
  EXPECT_EQ(Count(329), 1);
  EXPECT_EQ(Settings.LightX, 17.5);
  EXPECT_EQ(Settings.LightY, 240.0);
  EXPECT_EQ(Settings.Falloff, 40);
  EXPECT_FALSE(Disabled(ItemDensity));
  EXPECT_FALSE(Disabled(ItemApply));
  EXPECT_EQ(TBUDialogRedisplayCount(Host.Panel()), redisplays + 1);
  // The host's code 1000 takes the marker away where it was drawn.
  EXPECT_EQ(GhostCommands().size(), ghosts + 21);
}

TEST_F(PresetSession, FileThatCannotBeOpenedChangesNoSetting) {
  OpenPanel();
  Settings.Force = 61;
  // The copy is compared byte by byte, so a change in any field is caught, the ramp and the light
  // position included.
  const RenderSettings before = Settings;
  // The popup answers 1 even though the load fails; the user learns of the failure from the
  // message.
  ASSERT_EQ(Choose(EntryLoad, In("absent.light")), 1);
  EXPECT_EQ(std::memcmp(&before, &Settings, sizeof before), 0);
  ASSERT_EQ(Host.ShownMessages().size(), 1u);
  EXPECT_EQ(Host.ShownMessages()[0], "Can't open file");
  EXPECT_EQ(Count(740), 0);
  EXPECT_EQ(Count(739), 0);
  // The remembered name follows the choice even so.
  EXPECT_STREQ(PresetFileName, "absent.light");
}

TEST(PresetStatus, LoadAndSaveReportWhetherTheyWorked) {
  TBUReset();
  hostkit::HostSession host{LinkedPluginEntryPoints()};
  host.SetImage(hostkit::HostImage::Filled(8, 8, 0));
  ASSERT_EQ(host.Open(), 1);
  const std::string dir = presettest::MakeTemporaryDirectory();
  const std::string path = dir + presettest::Sep + "status.light";
  // Calls the two functions directly, as the popup's answer does not tell success from failure.
  // The order matters: the file is absent for the first load, and the save then creates it for the
  // second.
  EXPECT_EQ(LoadPreset(&host.Record(), path.c_str()), 0);
  EXPECT_EQ(SavePreset(&host.Record(), path.c_str()), 1);
  EXPECT_EQ(LoadPreset(&host.Record(), path.c_str()), 1);
  host.FailService(738, 0);
  // Another name is used because status.light exists by now, and saving over it would bring up the
  // question first.
  EXPECT_EQ(SavePreset(&host.Record(), (dir + presettest::Sep + "other.light").c_str()), 0);
  EXPECT_EQ(host.Close(), 1);
  presettest::RemoveTree(dir);
}

// --- Replacing an existing preset ----------------------------------------------

struct Overwrite : PresetSession {
  std::string Path, OldBytes;
  void SetUp() override {
    PresetSession::SetUp();
    Path = In("scene.light");
    hostkit::IniStore old;
    old.Set("Solvane", "FORCE", "99");
    // STALE is a key the plug-in does not write. If it survived a save, the new entries would have
    // been merged into the old file instead of replacing it.
    old.Set("Solvane", "STALE", "left over");
    ASSERT_TRUE(old.SaveFile(Path));
    OldBytes = presettest::ReadWholeFile(Path);
  }
  // Opens the panel and saves over the file, its question answered with
  // answer (1: continue); what the File popup's Save answers.
  int32_t SaveOverIt(int32_t answer) {
    OpenPanel();
    Host.QueueConfirmAnswer(answer);
    return Choose(EntrySave, Path);
  }
};

TEST_F(Overwrite, CancelLeavesTheFileUntouched) {
  ASSERT_EQ(SaveOverIt(0), 1);
  ASSERT_EQ(Host.ConfirmQuestions().size(), 1u);
  EXPECT_EQ(Host.ConfirmQuestions()[0], "You're about to overwrite\nthe file scene.light !\n");
  // Nothing has been opened: the question comes before a temporary is created, so a cancelled save
  // has nothing to clean up.
  EXPECT_EQ(Count(738), 0);
  EXPECT_EQ(presettest::ReadWholeFile(Path), OldBytes);
  EXPECT_EQ(presettest::ListDirectory(Dir), (std::vector<std::string>{"scene.light"}));
}

TEST_F(Overwrite, ContinueReplacesItByExactlyTheFifteenEntries) {
  ASSERT_EQ(SaveOverIt(1), 1);
  const std::vector<hostkit::JournalEntry> asked = Host.JournalOf(135);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Texts.at(1).value_or(""), "CONTINUE");
  EXPECT_EQ(asked[0].Texts.at(2).value_or(""), "CANCEL");
  hostkit::IniStore now;
  ASSERT_TRUE(now.LoadFile(Path));
  EXPECT_EQ(now.Entries("Solvane").size(), 15u);
  EXPECT_FALSE(now.Has("Solvane", "STALE"));
  EXPECT_EQ(now.Get("Solvane", "FORCE"), "20");
  EXPECT_EQ(presettest::ListDirectory(Dir), (std::vector<std::string>{"scene.light"}));
  EXPECT_TRUE(Host.ShownMessages().empty());
}

TEST_F(Overwrite, ReplacingLeavesAnUnrelatedFileOfTheAsideNameAlone) {
  // As far as a save can tell, a file of this name is the user's own, so it may be neither
  // overwritten nor removed.
  presettest::WriteWholeFile(Path + ".replaced", "mine");
  ASSERT_EQ(SaveOverIt(1), 1);
  EXPECT_EQ(presettest::ReadWholeFile(Path + ".replaced"), "mine");
  EXPECT_EQ(presettest::ListDirectory(Dir),
            (std::vector<std::string>{"scene.light", "scene.light.replaced"}));
  hostkit::IniStore now;
  ASSERT_TRUE(now.LoadFile(Path));
  EXPECT_EQ(now.Entries("Solvane").size(), 15u);
}

// A temporary that a save ended midway left long ago goes with the next save
// of that name; one that may be another save's, under way, stays.
TEST_F(Overwrite, ASaveRemovesOnlyTheStaleTemporariesOfItsName) {
  namespace fs = std::filesystem;
  // Both names look like temporaries of a save, and what separates them here is their age. The age
  // at which one counts as left over must therefore be under an hour, yet longer than this test
  // takes to reach the save.
  const std::string stale = Path + ".solvane-new", young = Path + ".solvane-new1";
  presettest::WriteWholeFile(stale, "[Solvane]\nFORCE=1\n");
  presettest::WriteWholeFile(young, "[Solvane]\nFORCE=2\n");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_EQ(SaveOverIt(1), 1);
  EXPECT_EQ(presettest::ReadWholeFile(young), "[Solvane]\nFORCE=2\n");
  EXPECT_EQ(presettest::ListDirectory(Dir),
            (std::vector<std::string>{"scene.light", "scene.light.solvane-new1"}));
  hostkit::IniStore now;
  ASSERT_TRUE(now.LoadFile(Path));
  EXPECT_EQ(now.Entries("Solvane").size(), 15u);
}

TEST_F(Overwrite, FailedReplacementPutsTheOldFileBack) {
  OpenPanel();
  Host.QueueConfirmAnswer(1);
  // The opening fails after the user has agreed to the replacement, the moment at which the old
  // file could be lost. No entry is written, and the old bytes must still stand under the old
  // name.
  Host.FailService(738, 0);
  ASSERT_EQ(Choose(EntrySave, Path), 1);
  ASSERT_EQ(Host.ShownMessages().size(), 1u);
  EXPECT_EQ(Host.ShownMessages()[0], "Can't open file");
  EXPECT_EQ(Count(741), 0);
  EXPECT_EQ(presettest::ReadWholeFile(Path), OldBytes);
  EXPECT_EQ(presettest::ListDirectory(Dir), (std::vector<std::string>{"scene.light"}));
}

TEST_F(Overwrite, QuestionInFrenchNamesTheFile) {
  UseFrench();
  ASSERT_EQ(SaveOverIt(0), 1);
  ASSERT_EQ(Host.ConfirmQuestions().size(), 1u);
  // The two escapes are the UTF-8 form of é. The literal is split after them because the c that
  // follows would otherwise be taken as one more hex digit.
  EXPECT_EQ(Host.ConfirmQuestions()[0], "Vous allez \xc3\xa9"
                                        "craser\nle fichier scene.light !\n");
  const std::vector<hostkit::JournalEntry> asked = Host.JournalOf(135);
  EXPECT_EQ(asked[0].Texts.at(1).value_or(""), "CONTINUER");
  EXPECT_EQ(asked[0].Texts.at(2).value_or(""), "ANNULER");
}

TEST_F(Overwrite, QuestionHoldsTheLongestNameWhole) {
  OpenPanel();
  const std::string name(255, 'n');
  // The question takes the name from PresetFileName and not from the path, which is scene.light
  // here. It is set by hand and SavePreset is called directly, because a choice in the popup would
  // replace it. The copy takes the terminator along, so 256 bytes are filled.
  std::memcpy(PresetFileName, name.c_str(), name.size() + 1);
  Host.QueueConfirmAnswer(0);
  EXPECT_EQ(SavePreset(&Host.Record(), Path.c_str()), 0);
  ASSERT_EQ(Host.ConfirmQuestions().size(), 1u);
  EXPECT_EQ(Host.ConfirmQuestions()[0], "You're about to overwrite\nthe file " + name + " !\n");
}

// --- What is not a file is never replaced ------------------------------------------

TEST_F(PresetSession, SavingOverADirectoryOrDeviceLeavesItAsItIs) {
  struct Case {
    const char *What;
    std::function<bool(const std::string &path)> Make;
  };
  std::vector<Case> cases = {{"a directory", [](const std::string &path) {
                                if (!presettest::MakeDirectory(path)) return false;
                                presettest::WriteWholeFile(path + presettest::Sep + "kept", "mine");
                                return true;
                              }}};
#if !defined(_WIN32)
  cases.push_back({"a link to a directory", [this](const std::string &path) {
                     return presettest::MakeDirectory(In("target")) &&
                            symlink(In("target").c_str(), path.c_str()) == 0;
                   }});
  // Opening a pipe with nothing at its other end can block, so a save must find out what stands at
  // the path before it opens it.
  cases.push_back(
      {"a named pipe", [](const std::string &path) { return mkfifo(path.c_str(), 0600) == 0; }});
#endif
  OpenPanel();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    presettest::RemoveTree(Dir);
    ASSERT_TRUE(presettest::MakeDirectory(Dir));
    const std::string path = In("scene.light");
    ASSERT_TRUE(c.Make(path));
    const std::vector<std::string> before = presettest::ListDirectory(Dir);
    Host.ClearJournal();
    const size_t shown = Host.ShownMessages().size();
    // Continue is queued on purpose: if the question did come, the save would go on and the damage
    // would show in the checks below.
    Host.QueueConfirmAnswer(1);
    ASSERT_EQ(Choose(EntrySave, path), 1);
    EXPECT_EQ(Count(135), 0) << "no question: there is nothing it could replace";
    EXPECT_EQ(Count(738), 0);
    ASSERT_EQ(Host.ShownMessages().size(), shown + 1);
    EXPECT_EQ(Host.ShownMessages().back(), "Can't open file");
    EXPECT_EQ(presettest::ListDirectory(Dir), before);
    if (std::string(c.What) == "a directory") {
      EXPECT_EQ(presettest::ReadWholeFile(path + presettest::Sep + "kept"), "mine");
    }
  }
}

// --- A directory that does not let the old file be set aside ------------------------

// Makes Dir refuse renaming (and removing) the preset in it while the file
// itself stays writable: with creation refused too (no write permission), or
// allowed (a sticky directory the process does not own, whose file is
// another user's). Permission bits do not stop root, so as root this thread
// takes an unprivileged user's file-system identity for the case.
struct RenameForbidden : Overwrite {
#if !defined(_WIN32)
  static constexpr uid_t Unprivileged = 65534;
  bool Switched = false;

  // With mode 0555 only root can create, rename or remove entries. With 01777 everyone may create,
  // but an entry can be renamed only by its owner, the directory's owner or root. The file gets
  // 0666 so that it can still be written in place either way. A skip or a failed ASSERT ends only
  // this method, so the callers must test for both before they go on.
  void Forbid(bool letCreate) {
    ASSERT_EQ(chmod(Path.c_str(), 0666), 0);
    if (letCreate && geteuid() != 0)
      GTEST_SKIP() << "a sticky directory that refuses renaming needs a file of another user, "
                      "which only root can make";
    ASSERT_EQ(chmod(Dir.c_str(), letCreate ? 01777 : 0555), 0);
    if (geteuid() == 0) {
      // setfsuid changes the identity this thread uses for file access and takes root's override
      // of permission bits away with it. It reports no error, only the previous id, so the second
      // call, whose -1 changes nothing, reads back whether the switch worked.
      setfsuid(Unprivileged);
      Switched = setfsuid(uid_t(-1)) == Unprivileged;
      if (!Switched) GTEST_SKIP() << "cannot take an unprivileged file-system identity as root";
    }
    // The condition must hold, or the case would show nothing.
    const std::string probe = Path + ".probe";
    // Tries the rename itself and undoes it if it succeeds, because some file systems do not
    // enforce the mode bits.
    if (std::rename(Path.c_str(), probe.c_str()) == 0) {
      std::rename(probe.c_str(), Path.c_str());
      GTEST_SKIP() << "this file system lets the file be renamed anyway";
    }
  }
  void TearDown() override {
    // Root's identity has to come back before chmod, which an unprivileged user may not apply to
    // another owner's directory. The directory in turn must be writable again before the base
    // fixture's TearDown.
    if (Switched) setfsuid(0);
    chmod(Dir.c_str(), 0755);
    Overwrite::TearDown();
  }
#else
  void Forbid(bool) {
    GTEST_SKIP() << "no directory that refuses renaming can be made for the Windows C runtime here";
  }
#endif
  void ExpectReplacedInPlace() {
    hostkit::IniStore now;
    ASSERT_TRUE(now.LoadFile(Path));
    EXPECT_EQ(now.Entries("Solvane").size(), 15u);
    EXPECT_FALSE(now.Has("Solvane", "STALE"));
    EXPECT_EQ(now.Get("Solvane", "FORCE"), "20");
    EXPECT_EQ(presettest::ListDirectory(Dir), (std::vector<std::string>{"scene.light"}));
    EXPECT_TRUE(Host.ShownMessages().empty());
  }
  void ExpectOldContentKept() {
    EXPECT_EQ(Host.ShownMessages(), (std::vector<std::string>{"Can't open file"}));
    EXPECT_EQ(presettest::ReadWholeFile(Path), OldBytes);
    EXPECT_EQ(presettest::ListDirectory(Dir), (std::vector<std::string>{"scene.light"}));
  }
};

// No temporary can be made and the old file cannot be moved, so writing into the existing file is
// the one way left. STALE must vanish all the same.
TEST_F(RenameForbidden, NoCreationEitherWritesTheFileInPlace) {
  OpenPanel();
  Forbid(false);
  if (IsSkipped() || HasFatalFailure()) return;
  Host.QueueConfirmAnswer(1);
  ASSERT_EQ(Choose(EntrySave, Path), 1);
  ExpectReplacedInPlace();
}

TEST_F(RenameForbidden, StickyDirectoryWritesTheNewContentBesideItFirst) {
  OpenPanel();
  Forbid(true);
  if (IsSkipped() || HasFatalFailure()) return;
  Host.QueueConfirmAnswer(1);
  ASSERT_EQ(Choose(EntrySave, Path), 1);
  ExpectReplacedInPlace();
  // New files may be created here, so the content goes to a temporary first, and the preset itself
  // must not be the first thing opened.
  const std::vector<hostkit::JournalEntry> opened = Host.JournalOf(738);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].Texts.at(0).value_or(""), Path + ".solvane-new");
}

// The host refuses to open any file for writing: the old content stays, in
// either kind of directory.
TEST_F(RenameForbidden, AFailedWriteKeepsTheOldContentWithoutCreation) {
  OpenPanel();
  Forbid(false);
  if (IsSkipped() || HasFatalFailure()) return;
  // Set after the panel is open, so that the refusal meets the save and not the opening of the
  // panel.
  Host.FailService(738, 0);
  Host.QueueConfirmAnswer(1);
  ASSERT_EQ(Choose(EntrySave, Path), 1);
  ExpectOldContentKept();
}

// A temporary could be created in this directory, so the listing must also show that the failed
// save left none behind.
TEST_F(RenameForbidden, AFailedWriteKeepsTheOldContentInAStickyDirectory) {
  OpenPanel();
  Forbid(true);
  if (IsSkipped() || HasFatalFailure()) return;
  Host.FailService(738, 0);
  Host.QueueConfirmAnswer(1);
  ASSERT_EQ(Choose(EntrySave, Path), 1);
  ExpectOldContentKept();
}

} // namespace
