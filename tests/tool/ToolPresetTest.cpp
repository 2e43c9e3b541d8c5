// solvane preset save / show and --preset: a preset saved through File >
// Save shows and renders as the settings it was saved from, the overwrite
// question is answered on the terminal or by --yes; and the panel and the
// About box in the chosen language.
#include "ToolTestSupport.h"

namespace {

using namespace tooltest;

// Runs the preset, panel and about commands and checks what they print, write and render. Presets
// are tested by round trip: a file is saved by the tool or written by the test, later runs show it
// or render with it, and the picture is compared pixel by pixel with one made from the expected
// settings. The store given with --prefs outlives a run, so tests use separate stores where
// settings must not carry over, and share one to show that a language does not.
TEST(ToolPreset, SavedPresetShowsAndRendersAsItsSettings) {
  ScratchDir dir;
  const std::vector<std::string> settings = {
      "--set", "LIGHTEN=1",       "--set", "glow=1",     "--set",      "FORCE=45",
      "--set", "MULTIPLIER=12.5", "--set", "FALLOFF=70", "--gradient", "#FFE0A0FF,#3060FF80"};
  std::vector<std::string> save = {"preset", "save", dir / "warm.light", "--prefs", dir / "p.ini"};
  save.insert(save.end(), settings.begin(), settings.end());
  ToolRun saved = RunTool(dir, save);
  ASSERT_EQ(saved.Status, 0) << saved.Err;
  ASSERT_TRUE(fs::exists(dir / "warm.light"));

  ToolRun shown = RunTool(dir, {"preset", "show", dir / "warm.light"});
  ASSERT_EQ(shown.Status, 0) << shown.Err;
  // DARKEN was not among the settings, so this also checks that show prints keys left alone; glow
  // was given in lower case and comes out as GLOW.
  for (const char *line : {"FORCE           45", "GLOW            1", "LIGHTEN         1",
                           "DARKEN          0", "MULTIPLIER      12.500000", "FALLOFF         70"})
    EXPECT_NE(shown.Out.find(line), std::string::npos) << line << "\n" << shown.Out;
  EXPECT_NE(shown.Out.find("COLORS          256 entries"), std::string::npos) << shown.Out;

  SavePng(dir / "in.png", Sprite(48, 48, 24, 24));
  // Uses another store than the saving run did, so that the settings can come only from the
  // arguments and the picture is a fair measure for the preset's.
  std::vector<std::string> direct = {"render",           dir / "in.png", "-o",
                                     dir / "direct.png", "--prefs",      dir / "q.ini"};
  direct.insert(direct.end(), settings.begin(), settings.end());
  ASSERT_EQ(RunTool(dir, direct).Status, 0);
  // A fresh store, so that nothing but the preset carries the settings.
  ToolRun viaPreset = RunTool(dir, {"render", dir / "in.png", "-o", dir / "preset.png", "--prefs",
                                    dir / "r.ini", "--preset", dir / "warm.light"});
  ASSERT_EQ(viaPreset.Status, 0) << viaPreset.Err;
  EXPECT_EQ(LoadPng(dir / "direct.png").Pixels, LoadPng(dir / "preset.png").Pixels);
  // And --set after --preset wins.
  ToolRun overridden =
      RunTool(dir, {"render", dir / "in.png", "-o", dir / "over.png", "--prefs", dir / "r.ini",
                    "--preset", dir / "warm.light", "--set", "FORCE=90"});
  ASSERT_EQ(overridden.Status, 0) << overridden.Err;
  // Also shows that FORCE reaches the pixels, so the equality above is not one that any settings
  // would give.
  EXPECT_NE(LoadPng(dir / "over.png").Pixels, LoadPng(dir / "preset.png").Pixels);
}

// A preset or a store holding values beyond the panel's boxes (typed by hand,
// or from elsewhere) renders as the values the boxes hold, with one note
// naming them; before, a density that is not a number blackened the haze and
// a falloff of 0 made the image opaque black, without a word.
TEST(ToolPreset, ValuesBeyondTheBoxesLoadAsTheBoxesHoldThem) {
  struct Case {
    const char *Name;
    // Stored is what the file says, Held the same entries brought within the boxes, Named those
    // the note must quote as stored. In the last case FORCE=500 becomes 100 and SHADEFORCE=-3
    // becomes 0.1, while SAMPLESIZE=0 stays and must not be named.
    std::vector<std::string> Stored, Held, Named;
  } cases[] = {
      {"density", {"MULTIPLIER=nan", "GLOW=1"}, {"MULTIPLIER=1", "GLOW=1"}, {"MULTIPLIER=nan"}},
      {"falloff",
       {"FALLOFF=0", "DISTANCEFADE=1", "LIGHTEN=1"},
       {"FALLOFF=1", "DISTANCEFADE=1", "LIGHTEN=1"},
       {"FALLOFF=0"}},
      {"several",
       {"FORCE=500", "SHADEFORCE=-3", "DARKEN=1", "LIGHTEN=1", "FALLOFF=40000", "SAMPLESIZE=0"},
       {"FORCE=100", "SHADEFORCE=0.1", "DARKEN=1", "LIGHTEN=1", "FALLOFF=32768", "SAMPLESIZE=0"},
       {"FORCE=500", "SHADEFORCE=-3", "FALLOFF=40000"}},
  };
  ScratchDir dir;
  SavePng(dir / "in.png", Sprite(48, 48, 24, 24));
  auto write = [](const std::string &path, const std::vector<std::string> &entries) {
    std::string text = "[Solvane]\n";
    for (const std::string &entry : entries)
      text += entry + "\n";
    WriteText(path, text);
  };
  // Picks out the notes about limited values, so that other lines on stderr do not upset the
  // count.
  auto heldNotes = [](const ToolRun &run) {
    std::vector<std::string> notes;
    for (const std::string &line : run.ErrLines())
      if (line.find("outside the panel's boxes") != std::string::npos) notes.push_back(line);
    return notes;
  };
  for (const Case &c : cases) {
    const std::string name = c.Name;
    write(dir / (name + ".light"), c.Stored);
    write(dir / (name + "-held.light"), c.Held);
    // The measure for both runs below. Its values already fit the boxes, so it must also give no
    // note.
    const ToolRun held = RunTool(dir, {"render", dir / "in.png", "-o", dir / (name + "-held.png"),
                                       "--preset", dir / (name + "-held.light")});
    ASSERT_EQ(held.Status, 0) << held.Err;
    EXPECT_TRUE(heldNotes(held).empty()) << held.Err;
    for (const std::string option : {"--preset", "--prefs"}) {
      const std::string what = name + " through " + option;
      const std::string source = dir / (name + (option == "--preset" ? ".light" : ".ini"));
      // The preset was written above; the store is written here, just before its run, from the
      // same entries. Both passes render to the same file, so each comparison must come before the
      // next run.
      if (option == "--prefs") write(source, c.Stored);
      const ToolRun run = RunTool(
          dir, {"render", dir / "in.png", "-o", dir / (name + ".png"), option, source, "-y"});
      ASSERT_EQ(run.Status, 0) << what << "\n" << run.Err;
      EXPECT_EQ(LoadPng(dir / (name + ".png")).Pixels, LoadPng(dir / (name + "-held.png")).Pixels)
          << what;
      const std::vector<std::string> notes = heldNotes(run);
      // One note for the whole file, however many values were limited: the last case has three.
      // Fatal because notes[0] is read next.
      ASSERT_EQ(notes.size(), 1u) << what << "\n" << run.Err;
      EXPECT_NE(notes[0].find(option + " " + source), std::string::npos) << notes[0];
      for (const std::string &entry : c.Named)
        EXPECT_NE(notes[0].find(entry + " holds"), std::string::npos) << what << ": " << notes[0];
      EXPECT_EQ(notes[0].find("SAMPLESIZE"), std::string::npos) << "its default loads as it is";
    }
  }
}

// Saves four times to one path, each time with another FORCE, so the file's text tells which save
// took effect: 11 is new and needs no answer, 22 is declined, 33 is accepted on the terminal and
// 44 by --yes without any input.
TEST(ToolPreset, OverwritingAsksFirst) {
  ScratchDir dir;
  const std::string file = dir / "p.light";
  ASSERT_EQ(
      RunTool(dir, {"preset", "save", file, "--prefs", dir / "p.ini", "--set", "FORCE=11"}).Status,
      0);
  const std::string first = ReadText(file);
  ToolRun refused =
      RunTool(dir, {"preset", "save", file, "--prefs", dir / "p.ini", "--set", "FORCE=22"}, "n\n");
  // Declining is the user's choice and gives 1, not the 2 of a file that cannot be written or
  // read.
  EXPECT_EQ(refused.Status, 1) << refused.Err;
  EXPECT_NE(refused.Err.find("p.light"), std::string::npos)
      << refused.Err; // the plug-in's question
  EXPECT_EQ(ReadText(file), first);
  ToolRun answered =
      RunTool(dir, {"preset", "save", file, "--prefs", dir / "p.ini", "--set", "FORCE=33"}, "y\n");
  EXPECT_EQ(answered.Status, 0) << answered.Err;
  EXPECT_NE(ReadText(file).find("FORCE=33"), std::string::npos);
  ToolRun forced = RunTool(
      dir, {"preset", "save", file, "--prefs", dir / "p.ini", "--set", "FORCE=44", "--yes"});
  EXPECT_EQ(forced.Status, 0) << forced.Err;
  EXPECT_NE(ReadText(file).find("FORCE=44"), std::string::npos);
}

// Saving fails because the folders do not exist, showing because the file does not. Both must end
// with 2.
TEST(ToolPreset, APresetThatCannotBeWrittenOrReadIsRefused) {
  ScratchDir dir;
  ToolRun save =
      RunTool(dir, {"preset", "save", dir / "no/such/folder/p.light", "--prefs", dir / "p.ini"});
  EXPECT_EQ(save.Status, 2);
  ASSERT_EQ(save.ErrLines().size(), 1u) << save.Err;
  EXPECT_NE(save.Err.find("Can't open file"), std::string::npos)
      << save.Err; // the plug-in's message 1
  ToolRun show = RunTool(dir, {"preset", "show", dir / "none.light"});
  EXPECT_EQ(show.Status, 2);
  EXPECT_NE(show.Err.find(dir / "none.light"), std::string::npos) << show.Err;
}

TEST(ToolPanel, ShowsTheFrenchPanelWithValuesAndDisabledItems) {
  ScratchDir dir;
  const std::string prefs = dir / "p.ini";
  ToolRun french =
      RunTool(dir, {"panel", "--lang", "fr", "--prefs", prefs, "--set", "DISTANCEFADE=1"});
  ASSERT_EQ(french.Status, 0) << french.Err;
  // Latin-1 texts of the plug-in come out in UTF-8.
  for (const char *text : {"Fichier", "Appliquer", "Qualit\xc3\xa9", "Fondu"})
    EXPECT_NE(french.Out.find(text), std::string::npos) << text << "\n" << french.Out;
  // Returns the text from the first match of start to the end of its line, or an empty string if
  // there is no match. Item numbers are passed with the spaces around them, so that the same
  // digits inside a longer number do not match.
  auto lineOf = [&](const std::string &out, const std::string &start) {
    const size_t at = out.find(start);
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  EXPECT_EQ(lineOf(french.Out, " 15  ").find("disabled") != std::string::npos, true)
      << french.Out; // Density
  EXPECT_EQ(lineOf(french.Out, " 16  ").find("disabled"), std::string::npos) << french.Out; // Mult.
  EXPECT_NE(lineOf(french.Out, " 12  ").find(" 1 "), std::string::npos) << french.Out;
  // The language was asked for one run only.
  EXPECT_EQ(ReadText(prefs).find("prefered"), std::string::npos) << ReadText(prefs);
  // Same store, no --lang: English here shows that the French run left no choice of language
  // behind.
  ToolRun english = RunTool(dir, {"panel", "--prefs", prefs});
  ASSERT_EQ(english.Status, 0) << english.Err;
  EXPECT_NE(english.Out.find("Apply"), std::string::npos) << english.Out;
  EXPECT_EQ(english.Out.find("Fichier"), std::string::npos) << english.Out;
}

#if !defined(_WIN32)
// A terminal whose locale is Latin-1 gets the plug-in's bytes as they are.
TEST(ToolPanel, PrintsInTheTerminalsEncoding) {
  ScratchDir dir;
  const std::string prefs = dir / "p.ini";
  const char *saved = std::getenv("LC_ALL");
  // Copied because setenv may invalidate the text getenv points to; after that, saved only tells
  // whether the variable was set at all.
  const std::string kept = saved != nullptr ? saved : "";
  setenv("LC_ALL", "fr_FR.ISO-8859-1", 1);
  ToolRun latin = RunTool(dir, {"panel", "--lang", "fr", "--prefs", prefs});
  setenv("LC_ALL", "fr_FR.UTF-8", 1);
  ToolRun utf8 = RunTool(dir, {"panel", "--lang", "fr", "--prefs", prefs});
  // Restored before the first ASSERT, which would leave the test on failure and pass the changed
  // locale on to later tests in this process. An unset variable is removed again, since an empty
  // one is not the same thing.
  if (saved != nullptr)
    setenv("LC_ALL", kept.c_str(), 1);
  else
    unsetenv("LC_ALL");
  ASSERT_EQ(latin.Status, 0) << latin.Err;
  ASSERT_EQ(utf8.Status, 0) << utf8.Err;
  // The accented e is the single byte E9 in Latin-1 and the pair C3 A9 in UTF-8, so the bytes show
  // which encoding was printed.
  EXPECT_NE(latin.Out.find("Qualit\xe9"), std::string::npos) << latin.Out;
  EXPECT_EQ(latin.Out.find("Qualit\xc3\xa9"), std::string::npos) << latin.Out;
  EXPECT_NE(utf8.Out.find("Qualit\xc3\xa9"), std::string::npos) << utf8.Out;
}
#endif

TEST(ToolAbout, ShowsTheAboutTextInTheChosenLanguage) {
  ScratchDir dir;
  ToolRun english = RunTool(dir, {"about", "--prefs", dir / "p.ini"});
  ASSERT_EQ(english.Status, 0) << english.Err;
  EXPECT_NE(english.Out.find("Solvane V1.20"), std::string::npos) << english.Out;
  ToolRun french = RunTool(dir, {"about", "--prefs", dir / "p.ini", "--lang", "fr"});
  ASSERT_EQ(french.Status, 0) << french.Err;
  EXPECT_NE(french.Out, english.Out);
}

// With --threads 1 the About text must speak of one processor whatever the machine has, so the
// result does not depend on where the test runs.
TEST(ToolAbout, TheProcessorsGivenAreThoseThePluginCounts) {
  ScratchDir dir;
  ToolRun one = RunTool(dir, {"about", "--prefs", dir / "p.ini", "--threads", "1"});
  ASSERT_EQ(one.Status, 0) << one.Err;
  EXPECT_NE(one.Out.find("Uniprocessor mode"), std::string::npos) << one.Out;
  EXPECT_EQ(one.Out.find("processors multithread"), std::string::npos) << one.Out;
}

} // namespace
