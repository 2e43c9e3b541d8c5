// The File popup and the file requester: what the requester is shown, the
// extension rule, the remembered directory and name, the search for the
// nearest existing directory on real directories, and refused paths.
#include "tests/presets/PresetSession.h"

#include "panel/PanelLayout.h"
#include "panel/Presets.h"
#include "settings/RenderSettings.h"

#include <cstring>

#include <ostream>

namespace {

using presettest::EntryAbout;
using presettest::EntryLoad;
using presettest::EntrySave;
using presettest::EntrySeparator;
using presettest::PresetSession;
using presettest::Sep;

// --- The File popup -------------------------------------------------------------

struct FileEntryCase {
  const char *Name;
  int32_t Entry;
  // Expected number of requester runs. Services 928 and 929 must be called equally often, so every
  // prepared requester is also released.
  int32_t Requesters;
  // Compared when the shown record carries a title. Entries that run no requester leave it empty
  // and never reach the comparison.
  const char *Title; // on the 32-bit target, where the record holds it
  bool About;
};
void PrintTo(const FileEntryCase &c, std::ostream *os) { *os << c.Name; }

class FilePopup : public PresetSession, public ::testing::WithParamInterface<FileEntryCase> {};

TEST_P(FilePopup, EachEntryDoesItsJobAndThePopupReturnsToLoad) {
  OpenPanel();
  // Queued before the entry is chosen, because the requester has run and closed by the time that
  // call returns. The Separator and About cases leave the queued answer unused.
  Host.QueueRequesterCancel();
  ASSERT_EQ(Host.UserChoosePopupEntry(ItemFileMenu, GetParam().Entry), 1);
  EXPECT_EQ(FileMenuChoice, 0);
  // An ASSERT, since element 0 is indexed below when a requester is expected.
  ASSERT_EQ(int32_t(Host.RequesterRuns().size()), GetParam().Requesters);
  EXPECT_EQ(Count(928), GetParam().Requesters);
  EXPECT_EQ(Count(929), GetParam().Requesters);
  EXPECT_EQ(Host.RequestersOpen(), 0);
  if (GetParam().Requesters > 0) {
    const hostkit::RequesterShown &shown = Host.RequesterRuns()[0];
    EXPECT_EQ(shown.Filter, "*.light");
    // The proposal is directory, "/" and name joined. With nothing remembered yet, both parts are
    // empty and the slash alone remains.
    EXPECT_EQ(shown.ProposedPath, "/");
    if (shown.Title) {
      EXPECT_EQ(*shown.Title, GetParam().Title);
    }
  }
  const std::string about = TBULastAboutText();
  // Searching backwards from position 0 makes this a starts-with test. It is compared in both
  // directions, so the other entries must not bring up the about text either.
  EXPECT_EQ(about.rfind("Solvane V1.20", 0) == 0, GetParam().About);
  EXPECT_EQ(Count(738), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilePopup,
    ::testing::Values(FileEntryCase{"Load", EntryLoad, 1, "Load Parameters", false},
                      FileEntryCase{"Save", EntrySave, 1, "Save Parameters", false},
                      FileEntryCase{"Separator", EntrySeparator, 0, "", false},
                      FileEntryCase{"About", EntryAbout, 0, "", true}),
    [](const ::testing::TestParamInfo<FileEntryCase> &p) { return std::string(p.param.Name); });

// When 928 reports failure, neither the run (930) nor the release (929) may follow. The result is
// 0, the same as after a cancel.
TEST_F(PresetSession, RequesterThatCannotBePreparedIsNotRun) {
  OpenPanel();
  Host.FailService(928, 0);
  EXPECT_EQ(RunPresetRequester(&Host.Record(), 1), 0);
  EXPECT_EQ(Count(928), 1);
  EXPECT_EQ(Count(930), 0);
  EXPECT_EQ(Count(929), 0);
}

TEST_F(PresetSession, RequesterRecordWordsAndReleaseAfterCancel) {
  OpenPanel();
  Host.QueueRequesterCancel();
  EXPECT_EQ(RunPresetRequester(&Host.Record(), 0), 0);
  const std::vector<hostkit::JournalEntry> prepared = Host.JournalOf(928);
  const std::vector<hostkit::JournalEntry> run = Host.JournalOf(930);
  const std::vector<hostkit::JournalEntry> released = Host.JournalOf(929);
  ASSERT_EQ(prepared.size(), 1u);
  ASSERT_EQ(run.size(), 1u);
  ASSERT_EQ(released.size(), 1u);
  // One record must travel through prepare, run and release: word 0 is the same in each call and
  // the seven words after it stay zero.
  for (const auto *e : {&prepared[0], &run[0], &released[0]}) {
    ASSERT_EQ(e->Words.size(), 8u);
    EXPECT_EQ(e->Words[0], prepared[0].Words[0]);
    for (size_t k = 1; k < 8; ++k)
      EXPECT_EQ(e->Words[k], 0);
  }
  EXPECT_EQ(Count(738), 0);
}

// --- The chosen path ---------------------------------------------------------------

struct ChosenNameCase {
  const char *Chosen;
  const char *FileName; // what is written and remembered
};

// The comparison ignores case and looks at the very end of the name, dot included. So
// "upper.LIGHT" is kept, while "notlight" and "scene.light.bak" get the extension. An existing
// different extension is extended, not replaced: "a.b" becomes "a.b.light".
TEST_F(PresetSession, ExtensionIsAddedUnlessTheNameAlreadyEndsInIt) {
  OpenPanel();
  const ChosenNameCase cases[] = {
      {"scene", "scene.light"},       {"upper.LIGHT", "upper.LIGHT"},
      {"mixed.LiGhT", "mixed.LiGhT"}, {"scene.light.bak", "scene.light.bak.light"},
      {"a.b", "a.b.light"},           {"x", "x.light"},
      {"notlight", "notlight.light"},
  };
  for (const ChosenNameCase &c : cases) {
    SCOPED_TRACE(c.Chosen);
    // The cases share one session, so without clearing, the count of 738 below would include
    // earlier saves.
    Host.ClearJournal();
    ASSERT_EQ(Choose(EntrySave, In(c.Chosen)), 1);
    ASSERT_EQ(Count(738), 2);
    // The first of a save's two 738 calls names the file with ".solvane-new" appended; the content
    // must end up under the plain name, which is read back below.
    EXPECT_EQ(Host.JournalOf(738)[0].Texts.at(0).value_or(""), In(c.FileName) + ".solvane-new");
    EXPECT_STREQ(PresetFileName, c.FileName);
    EXPECT_EQ(std::string(PresetDirectory), Dir);
    EXPECT_FALSE(presettest::ReadWholeFile(In(c.FileName)).empty());
  }
}

TEST_F(PresetSession, NextRequesterProposesTheLastDirectoryAndName) {
  OpenPanel();
  ASSERT_EQ(Choose(EntrySave, In("first")), 1);
  Host.QueueRequesterCancel();
  // Load must propose what Save remembered, so both entries share one directory and name. The
  // cancelled run is the second one, hence index 1 below.
  ASSERT_EQ(Host.UserChoosePopupEntry(ItemFileMenu, EntryLoad), 1);
  ASSERT_EQ(Host.RequesterRuns().size(), 2u);
  EXPECT_EQ(Host.RequesterRuns()[1].ProposedPath, Dir + "/first.light");
}

// With no separator in the path, the directory becomes empty and the file is opened as
// "bare.light", without a slash in front.
TEST_F(PresetSession, PathWithoutDirectoryKeepsTheWholeTextAsName) {
  OpenPanel();
  ASSERT_EQ(Choose(EntryLoad, "bare"), 1);
  EXPECT_STREQ(PresetDirectory, "");
  EXPECT_STREQ(PresetFileName, "bare.light");
  ASSERT_EQ(Count(738), 1);
  EXPECT_EQ(Host.JournalOf(738)[0].Texts.at(0).value_or(""), "bare.light");
}

struct RefusedCase {
  const char *Name;
  // Counts the leading "/" too, so it must be at least 1. The limit lies between 1023 and 1024
  // characters.
  size_t DirectoryLength; // of the directory part, separator excluded
  // Must be at least 6, the length of ".light", or the subtraction in the test wraps around. For
  // 255 the test builds 249 letters plus the extension.
  size_t NameLength;      // of the name, extension included
  bool Accepted;
};
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.Name; }

class ChosenPathLength : public PresetSession, public ::testing::WithParamInterface<RefusedCase> {};

// Parts that do not fit where they are remembered are refused whole rather
// than cut, and nothing is changed.
TEST_P(ChosenPathLength, PartsThatDoNotFitAreRefused) {
  OpenPanel();
  // An existing directory, so that the search leaves it as it is.
  std::strcpy(PresetDirectory, Dir.c_str());
  // Known values to compare with afterwards: a refused path must leave both of them untouched.
  std::strcpy(PresetFileName, "kept.light");
  const std::string directory = "/" + std::string(GetParam().DirectoryLength - 1, 'd');
  const std::string name = std::string(GetParam().NameLength - 6, 'n') + ".light";
  Host.ClearJournal();
  ASSERT_EQ(Choose(EntryLoad, directory + "/" + name), 1);
  // Accepted and refused paths show the same message, so the count of 738 tells them apart: an
  // accepted path gets as far as the open call, a refused one does not.
  ASSERT_EQ(Host.ShownMessages().size(), 1u);
  EXPECT_EQ(Host.ShownMessages()[0], "Can't open file");
  if (GetParam().Accepted) {
    EXPECT_EQ(Count(738), 1); // then the file is simply missing
    // Directory and name are remembered although the load itself failed.
    EXPECT_EQ(std::string(PresetDirectory), directory);
    EXPECT_EQ(std::string(PresetFileName), name);
  } else {
    EXPECT_EQ(Count(738), 0);
    EXPECT_EQ(std::string(PresetDirectory), Dir);
    EXPECT_STREQ(PresetFileName, "kept.light");
  }
  // The requester is released on both outcomes.
  EXPECT_EQ(Count(929), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, ChosenPathLength,
                         ::testing::Values(RefusedCase{"LongestDirectory", 1023, 20, true},
                                           RefusedCase{"DirectoryTooLong", 1024, 20, false},
                                           RefusedCase{"LongestName", 10, 255, true},
                                           RefusedCase{"NameTooLong", 10, 256, false},
                                           RefusedCase{"BothTooLong", 3000, 3000, false}),
                         [](const ::testing::TestParamInfo<RefusedCase> &p) {
                           return std::string(p.param.Name);
                         });

// --- The nearest existing directory ---------------------------------------------------

struct DirectoryCase {
  const char *Name;
  std::string Remembered; // "@" stands for the temporary directory
  std::string Proposed;   // the directory part the requester is shown
};
void PrintTo(const DirectoryCase &c, std::ostream *os) { *os << c.Name; }

class NearestDirectory : public PresetSession,
                         public ::testing::WithParamInterface<DirectoryCase> {};

// Replaces the first "@" with the directory, then each "|" with Sep. With "/tmp/t" and a Sep of
// "/", "@|exists|gone" becomes "/tmp/t/exists/gone". A backslash in the text is left alone, which
// the TrailingOtherSeparator case relies on.
std::string WithDir(std::string text, const std::string &dir) {
  const size_t at = text.find('@');
  if (at != std::string::npos) text.replace(at, 1, dir);
  for (char &c : text)
    if (c == '|') c = Sep;
  return text;
}

TEST_P(NearestDirectory, IsCutBackToWhatExistsAndTheWorkingDirectoryIsKept) {
  ASSERT_TRUE(presettest::MakeDirectory(In("exists")));
  const std::string remembered = WithDir(GetParam().Remembered, Dir);
  // Set before the panel opens, because opening it loads the remembered directory and name from
  // the preferences.
  Host.Preferences().Set("Solvane", "PATH", remembered);
  Host.Preferences().Set("Solvane", "FILENAME", "p.light");
  OpenPanel();
  // Loading takes the text as it is, even if the directory is missing. The cutting back happens
  // later, when the requester is run.
  ASSERT_EQ(std::string(PresetDirectory), remembered);
  const std::string workingBefore = presettest::WorkingDirectory();
  Host.QueueRequesterCancel();
  ASSERT_EQ(Host.UserChoosePopupEntry(ItemFileMenu, EntryLoad), 1);
  EXPECT_EQ(presettest::WorkingDirectory(), workingBefore);
  const std::string proposedDirectory = WithDir(GetParam().Proposed, Dir);
  // The remembered directory itself is shortened, not just the proposal, and this holds even
  // though the requester was cancelled.
  EXPECT_EQ(std::string(PresetDirectory), proposedDirectory);
  ASSERT_EQ(Host.RequesterRuns().size(), 1u);
  // Directory and name are joined with "/" whatever Sep is. An empty directory therefore gives
  // "/p.light".
  EXPECT_EQ(Host.RequesterRuns()[0].ProposedPath, proposedDirectory + "/p.light");
}

INSTANTIATE_TEST_SUITE_P(
    Table, NearestDirectory,
    ::testing::Values(DirectoryCase{"Exists", "@|exists", "@|exists"},
                      DirectoryCase{"LastPartMissing", "@|exists|gone", "@|exists"},
                      DirectoryCase{"SeveralPartsMissing", "@|gone|deeper|deepest", "@"},
                      DirectoryCase{"TrailingSeparator", "@|exists|", "@|exists"},
                      DirectoryCase{"TrailingOtherSeparator", "@|exists\\", "@|exists"},
                      DirectoryCase{"NothingMatches", "no-such-root|gone", ""},
                      DirectoryCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<DirectoryCase> &p) { return std::string(p.param.Name); });

TEST_F(PresetSession, WorkingDirectoryIsRestoredWhenTheRememberedOneExists) {
  ASSERT_TRUE(presettest::MakeDirectory(In("exists")));
  OpenPanel();
  // Written after the panel is opened, since opening would load the directory from the
  // preferences.
  std::strcpy(PresetDirectory, In("exists").c_str());
  const std::string before = presettest::WorkingDirectory();
  // If the process already stood in that directory, the check below would pass even without a
  // restore.
  ASSERT_NE(before, In("exists"));
  Host.QueueRequesterCancel();
  EXPECT_EQ(RunPresetRequester(&Host.Record(), 1), 0);
  EXPECT_EQ(presettest::WorkingDirectory(), before);
  EXPECT_EQ(std::string(PresetDirectory), In("exists"));
}

} // namespace
