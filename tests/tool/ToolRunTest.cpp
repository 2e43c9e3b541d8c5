// What a run of solvane may and may not do around the render: it never
// writes over an input and replaces an existing output only when told to;
// without --prefs it starts from the plug-in's defaults and leaves no trace,
// and the commands that show things never change a store; pixels the light
// did not reach come back exactly as they were read; settings that change
// nothing are told; and every render example of the README changes its image.
#include "ToolTestSupport.h"

#include <cstring>
#include <regex>

namespace {

using namespace tooltest;

// Each test file keeps its own copy in an unnamed namespace, so the two definitions do not clash
// at link time.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Settings whose effect is plain to see. SAMPLESIZE=2 is needed for LIGHTEN to act at all:
// Sampling defaults to 0, and with that Lighted changes nothing.
const std::vector<std::string> Lit = {"--set", "LIGHTEN=1", "--set", "SAMPLESIZE=2",
                                      "--set", "GLOW=1",    "--set", "MULTIPLIER=60"};

// Pixels whose largest channel difference is at least 16: what an eye sees.
size_t VisiblyChanged(const hostkit::RgbaImage &before, const hostkit::RgbaImage &after) {
  size_t changed = 0;
  // Bounded by both images, so a size mismatch compares the common part of the buffers instead of
  // reading past the shorter one.
  for (size_t i = 0; i + 3 < before.Pixels.size() && i + 3 < after.Pixels.size(); i += 4) {
    int largest = 0;
    // Alpha counts like a colour. The bytes are widened to int so that a difference may be
    // negative before abs: 100 against 116 counts as visible, 100 against 115 does not.
    for (size_t k = 0; k < 4; ++k)
      largest = std::max(largest, std::abs(int(before.Pixels[i + k]) - int(after.Pixels[i + k])));
    changed += largest >= 16 ? 1 : 0;
  }
  return changed;
}

void SetEnvironment(const char *name, const std::string &value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  // The last argument makes setenv replace a value that is already there; with 0 the real HOME
  // would stay in force.
  setenv(name, value.c_str(), 1);
#endif
}

// Points the places a default preference store could live at a scratch
// folder for the test's runs.
struct HomeInScratch {
  // The values found on construction, in the order they were replaced; the destructor puts them
  // back when the test's scope ends, even after a failed ASSERT.
  std::vector<std::pair<std::string, std::string>> Saved;
  explicit HomeInScratch(const std::string &home) {
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "APPDATA"}) {
      // The text is copied into Saved before the variable is set, since the pointer from getenv
      // may no longer be valid afterwards.
      const char *value = std::getenv(name);
      Saved.emplace_back(name, value != nullptr ? value : "");
      SetEnvironment(name, home);
    }
  }
  ~HomeInScratch() {
    for (const auto &[name, value] : Saved)
      SetEnvironment(name.c_str(), value);
  }
};

// Looks through all levels below the folder, which must exist or the iterator throws. Directories
// are not reported, so an empty one left behind does not count as a trace.
std::vector<std::string> FilesUnder(const fs::path &folder) {
  std::vector<std::string> found;
  for (const auto &entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) found.push_back(entry.path().string());
  return found;
}

TEST(ToolOutputs, AnInputIsNeverOverwrittenWhateverItsOutputIsCalled) {
  ScratchDir dir;
  fs::create_directories(dir / "frames");
  SavePng(dir / "frames/a.png", Sprite(40, 30, 20, 15));
  SavePng(dir / "frames/b.png", Sprite(40, 30, 22, 15));
  const std::string before = ReadText(dir / "frames/a.png");
  std::error_code code;
  // The error_code form does not throw where the file system has no hard links; the test then
  // leaves that case out and runs the others.
  fs::create_hard_link(dir / "frames/a.png", dir / "hard.png", code);
  const bool haveHardLink = !code;
  // Output is the argument of -o. It may name a file or a folder, and the cases give the folder
  // both with and without its final slash.
  struct Case {
    const char *Name;
    std::vector<std::string> Inputs;
    std::string Output;
  };
  std::vector<Case> cases = {
      {"the same name", {dir / "frames/a.png"}, dir / "frames/a.png"},
      {"another spelling", {dir / "frames/a.png"}, dir / "frames/../frames/./a.png"},
      {"its own folder", {dir / "frames/a.png"}, dir / "frames/"},
      {"a sequence into its folder", {dir / "frames/a.png", dir / "frames/b.png"}, dir / "frames"},
  };
  // A hard link has a path of its own, so no tidying of path text can show that it is the input;
  // the files themselves have to be compared.
  if (haveHardLink) cases.push_back({"a hard link", {dir / "frames/a.png"}, dir / "hard.png"});
  for (const Case &c : cases) {
    // --yes is given each time: consent to replace an output must not extend to an input.
    const ToolRun run =
        RunTool(dir, Join(Join(Join({"render"}, c.Inputs), {"-o", c.Output, "--yes"}), Lit));
    EXPECT_EQ(run.Status, 2) << c.Name << "\n" << run.Err;
    // The refusal is a single line, which also means that no progress or notes come before it.
    ASSERT_EQ(run.ErrLines().size(), 1u) << c.Name << "\n" << run.Err;
    EXPECT_NE(run.Err.find("is the input"), std::string::npos) << c.Name << "\n" << run.Err;
    EXPECT_EQ(ReadText(dir / "frames/a.png"), before) << c.Name;
  }
}

TEST(ToolOutputs, AnExistingOutputIsReplacedOnlyWithConsent) {
  ScratchDir dir;
  SavePng(dir / "in.png", Sprite(40, 30, 20, 15));
  SavePng(dir / "in2.png", Sprite(40, 30, 24, 15));
  // This text is not a PNG, so any write by the tool would show when the file is read back.
  WriteText(dir / "out.png", "kept");
  // No terminal and no --yes: refused before anything is rendered.
  ToolRun refused = RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "out.png"}, Lit));
  EXPECT_EQ(refused.Status, 2) << refused.Err;
  ASSERT_EQ(refused.ErrLines().size(), 1u) << refused.Err;
  EXPECT_NE(refused.Err.find("--yes"), std::string::npos) << refused.Err;
  EXPECT_EQ(ReadText(dir / "out.png"), "kept");
  // A sequence with one existing frame writes none of them.
  fs::create_directories(dir / "seq");
  // Only the second frame's output exists. The absence of in.png afterwards shows that all outputs
  // are checked before the first one is written.
  WriteText(dir / "seq/in2.png", "kept");
  ToolRun sequence =
      RunTool(dir, Join({"render", dir / "in.png", dir / "in2.png", "-o", dir / "seq/"}, Lit));
  EXPECT_EQ(sequence.Status, 2) << sequence.Err;
  EXPECT_FALSE(fs::exists(dir / "seq/in.png"));
  EXPECT_EQ(ReadText(dir / "seq/in2.png"), "kept");
  // --frames: only the outputs of the frames rendered count.
  ToolRun piece = RunTool(
      dir, Join({"render", dir / "in.png", dir / "in2.png", "-o", dir / "seq/", "--frames", "0-0"},
                Lit));
  EXPECT_EQ(piece.Status, 0) << piece.Err;
  EXPECT_TRUE(fs::exists(dir / "seq/in.png"));
  for (const char *yes : {"--yes", "-y"}) {
    // The previous pass replaced the file, so it is put back for each spelling of the option.
    // Loading it as a PNG afterwards works only if it really was replaced.
    WriteText(dir / "out.png", "kept");
    ToolRun replaced =
        RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "out.png", yes}, Lit));
    EXPECT_EQ(replaced.Status, 0) << yes << "\n" << replaced.Err;
    EXPECT_GT(VisiblyChanged(LoadPng(dir / "in.png"), LoadPng(dir / "out.png")), 0u) << yes;
  }
}

TEST(ToolPreferences, ARunWithoutPrefsStartsFromTheDefaultsAndLeavesNoTrace) {
  ScratchDir dir;
  fs::create_directories(dir / "home");
  // Must be in place before the first run, or the tool could find the user's own preference store.
  HomeInScratch home(dir / "home");
  SavePng(dir / "in.png", Sprite(40, 30, 20, 15));
  ToolRun first = RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "a.png"}, Lit));
  ASSERT_EQ(first.Status, 0) << first.Err;
  // 77 differs from Strength's default, so the panel shown at the end of the test would reveal it
  // if this run had saved it.
  ToolRun panel = RunTool(dir, {"panel", "--set", "FORCE=77"});
  ASSERT_EQ(panel.Status, 0) << panel.Err;
  ASSERT_EQ(RunTool(dir, {"preset", "save", dir / "p.light", "--set", "GLOW=1"}).Status, 0);
  ASSERT_EQ(RunTool(dir, {"preset", "show", dir / "p.light"}).Status, 0);
  ASSERT_EQ(RunTool(dir, {"about"}).Status, 0);
  // The message is built only when the check fails, that is when the list has a first entry to
  // print.
  EXPECT_TRUE(FilesUnder(dir / "home").empty()) << FilesUnder(dir / "home")[0];
  // The next run sets nothing: with the defaults nothing is ticked.
  ToolRun second = RunTool(dir, {"render", dir / "in.png", "-o", dir / "b.png"});
  // Had any earlier run left its settings, effects would be ticked and this render would succeed.
  // The refusal therefore shows that the run began with the defaults.
  EXPECT_EQ(second.Status, 2) << second.Err;
  EXPECT_NE(second.Err.find("Apply"), std::string::npos) << second.Err;
  ToolRun shown = RunTool(dir, {"panel"});
  EXPECT_NE(shown.Out.find("20 %"), std::string::npos) << shown.Out; // Strength's default
}

TEST(ToolPreferences, ThePanelAndTheAboutBoxNeverChangeTheStore) {
  ScratchDir dir;
  const std::string prefs = dir / "p.ini";
  // The store named here does not exist yet, and showing the panel with a setting must not create
  // it.
  ToolRun panel = RunTool(dir, {"panel", "--prefs", prefs, "--set", "GLOW=1"});
  ASSERT_EQ(panel.Status, 0) << panel.Err;
  EXPECT_FALSE(fs::exists(prefs));
  // Unlike the panel, preset save writes its settings to the store. That gives the rest of the
  // test a store with known contents.
  ASSERT_EQ(RunTool(dir, {"preset", "save", dir / "p.light", "--prefs", prefs, "--set", "FORCE=33",
                          "--set", "LIGHTEN=1"})
                .Status,
            0);
  const std::string before = ReadText(prefs);
  ASSERT_NE(before.find("FORCE=33"), std::string::npos) << before;
  // The override has to appear in what is shown, yet the comparison with the earlier text below
  // must find the store unchanged.
  ToolRun shown = RunTool(dir, {"panel", "--prefs", prefs, "--set", "FORCE=80", "--lang", "fr"});
  ASSERT_EQ(shown.Status, 0) << shown.Err;
  EXPECT_NE(shown.Out.find("80"), std::string::npos) << shown.Out;
  ASSERT_EQ(RunTool(dir, {"about", "--prefs", prefs}).Status, 0);
  EXPECT_EQ(ReadText(prefs), before);
  // What the store holds is still where a render starts.
  ToolRun again = RunTool(dir, {"panel", "--prefs", prefs});
  // 33 comes from the store; 80 here would mean that the panel's override had been kept, and 20
  // that the store had not been read.
  EXPECT_NE(again.Out.find("33 %"), std::string::npos) << again.Out;
}

// Colour under alpha 0 and low-alpha colours, which premultiplying loses,
// on the left; a sprite on the right, where the light is.
hostkit::RgbaImage HiddenColours() {
  // The loops overwrite the left 40 of 120 columns and leave the rest of the sprite alone.
  hostkit::RgbaImage image = Sprite(120, 60, 90, 30);
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      uint8_t *p = image.Pixels.data() + (size_t(y) * 120 + size_t(x)) * 4;
      // Red runs from 200 to 239 and green from 0 to 177, so both fit a byte; x * y reaches 2301
      // and is reduced. Red 200 under alpha 4 premultiplies to 3 and divides back to 191, so
      // converting there and back cannot restore these pixels.
      p[0] = uint8_t(200 + x);
      p[1] = uint8_t(3 * y);
      p[2] = uint8_t(x * y % 256);
      p[3] = uint8_t(y % 5); // 0 to 4
    }
  return image;
}

TEST(ToolAlpha, PixelsTheLightDidNotReachAreWrittenBackAsTheyWereRead) {
  ScratchDir dir;
  const hostkit::RgbaImage input = HiddenColours();
  SavePng(dir / "in.png", input);
  // The same image again, to make a sequence of two: single images and sequences are both checked
  // for exact pixels.
  SavePng(dir / "in2.png", input);
  fs::create_directories(dir / "seq");
  // The light is at x = 95 while the columns compared end at x = 39, so 56 pixels lie between
  // them.
  const std::vector<std::string> light = {
      "--set",          "LIGHTEN=1", "--set",      "DARKEN=1", "--set", "FORCE=80", "--set",
      "SHADEFORCE=100", "--set",     "FALLOFF=40", "--light",  "95,20", "--set",    "SAMPLESIZE=2"};
  ToolRun one = RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "one.png"}, light));
  ASSERT_EQ(one.Status, 0) << one.Err;
  ToolRun sequence = RunTool(
      dir, Join({"render", dir / "in.png", dir / "in2.png", "-o", dir / "seq/", "--quiet"}, light));
  ASSERT_EQ(sequence.Status, 0) << sequence.Err;
  for (const std::string &path : {dir / "one.png", dir / "seq/in.png", dir / "seq/in2.png"}) {
    const hostkit::RgbaImage lit = LoadPng(path);
    ASSERT_EQ(lit.Pixels.size(), input.Pixels.size()) << path;
    // Without this a render that did nothing would pass the exact comparison below.
    EXPECT_GT(VisiblyChanged(input, lit), 50u) << path;
    // The same 60 rows and 40 columns that HiddenColours fills; the two ranges have to change
    // together. All four bytes are compared, so colour under alpha 0 must survive too.
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const size_t at = (size_t(y) * 120 + size_t(x)) * 4;
        ASSERT_EQ(std::memcmp(&lit.Pixels[at], &input.Pixels[at], 4), 0)
            << path << " at " << x << "," << y << ": alpha " << int(input.Pixels[at + 3])
            << ", red " << int(input.Pixels[at]) << " became " << int(lit.Pixels[at]);
      }
  }
}

struct NoteCase {
  const char *Name;
  std::vector<std::string> Args;
  // Chooses the input: the image with alpha 255 throughout, or the sprite.
  bool Opaque;
  std::vector<const char *> Says; // each on a "solvane: note:" line
};

TEST(ToolNotes, SettingsThatChangeNothingAreToldWithTheSettingToChange) {
  ScratchDir dir;
  SavePng(dir / "sprite.png", Sprite(64, 48, 30, 22));
  hostkit::RgbaImage opaque = Blank(64, 48);
  // Sets alpha to 255 everywhere and varies red, since a haze that shows only through transparency
  // has nowhere to appear in such an image.
  for (size_t i = 0; i < opaque.Pixels.size(); i += 4) {
    opaque.Pixels[i] = uint8_t(i % 200);
    opaque.Pixels[i + 3] = 255;
  }
  SavePng(dir / "opaque.png", opaque);
  WriteText(dir / "stroke.txt", "2 2\n40 30\n");
  // Each case is a render that succeeds but does less than its settings suggest. The texts
  // expected include the key or option that would help, not just the complaint.
  const std::vector<NoteCase> cases = {
      {"edges with Sampling 0",
       {"--set", "LIGHTEN=1", "--set", "DARKEN=1"},
       false,
       {"Lighted and Shaded change nothing with Sampling 0", "SAMPLESIZE=1",
        "changed no pixel of"}},
      {"haze on an opaque image",
       {"--set", "GLOW=1", "--set", "MULTIPLIER=80"},
       true,
       {"has no transparency", "Volumic Haze", "DISTANCEFADE=1"}},
      {"the light out of reach",
       {"--set", "LIGHTEN=1", "--set", "SAMPLESIZE=2", "--light", "3000,3000"},
       false,
       {"changed no pixel of", "--light X,Y"}},
      {"a stroke not followed",
       {"--set", "GLOW=1", "--set", "MULTIPLIER=80", "--stroke", dir / "stroke.txt"},
       false,
       {"POSITIONSOURCE=1"}},
      {"the light beyond its box", Join(Lit, {"--light", "40000,5"}), false, {"it holds 32767"}},
  };
  for (const NoteCase &c : cases) {
    const std::string input = dir / (c.Opaque ? "opaque.png" : "sprite.png");
    // Each run needs a free output name, since no --yes is given. On the first pass there is
    // nothing to remove, which is not an error.
    fs::remove(dir / "out.png");
    const ToolRun run = RunTool(dir, Join({"render", input, "-o", dir / "out.png"}, c.Args));
    EXPECT_EQ(run.Status, 0) << c.Name << "\n" << run.Err;
    std::string notes;
    // Searching backwards from position 0 makes this a test for the prefix. The notes are joined,
    // so the texts of one case may come from several notes.
    for (const std::string &line : run.ErrLines())
      if (line.rfind("solvane: note: ", 0) == 0) notes += line + "\n";
    for (const char *text : c.Says)
      EXPECT_NE(notes.find(text), std::string::npos) << c.Name << ": " << text << "\n" << run.Err;
    // --quiet keeps them all back.
    fs::remove(dir / "out.png");
    // The same command with --quiet. Its error output must be empty altogether, not just free of
    // notes.
    const ToolRun quiet =
        RunTool(dir, Join({"render", input, "-o", dir / "out.png", "--quiet"}, c.Args));
    EXPECT_EQ(quiet.Err, "") << c.Name;
  }
  // A render that does what it was asked says nothing more.
  fs::remove(dir / "out.png");
  // The other half of the rule: with settings that do act, no note may appear, or users would
  // learn to ignore them.
  const ToolRun good =
      RunTool(dir, Join({"render", dir / "sprite.png", "-o", dir / "out.png"}, Lit));
  EXPECT_EQ(good.Status, 0) << good.Err;
  EXPECT_EQ(good.Err.find("note:"), std::string::npos) << good.Err;
}

TEST(ToolNotes, ASequenceIsFoundOpaqueFromTheHostsPixelsInEveryChannelOrder) {
  // A sequence's first frame reaches the tool only in the host's byte order;
  // its alpha is found where that order puts it.
  ScratchDir dir;
  hostkit::RgbaImage opaque = Blank(40, 30);
  for (size_t i = 0; i < opaque.Pixels.size(); i += 4) {
    opaque.Pixels[i] = uint8_t(i % 200);
    opaque.Pixels[i + 3] = 255;
  }
  for (const char *name : {"opaque0.png", "opaque1.png"})
    SavePng(dir / name, opaque);
  for (const char *name : {"sprite0.png", "sprite1.png"})
    SavePng(dir / name, Sprite(40, 30, 20, 15));
  // Alpha is the last byte in BGRA, the first in ARGB and the third in RGAB. A tool that looked at
  // one fixed byte would read a colour as alpha in at least two of them.
  for (const char *order : {"BGRA", "ARGB", "RGAB"}) {
    for (const bool isOpaque : {true, false}) {
      const std::string first = dir / (isOpaque ? "opaque0.png" : "sprite0.png");
      const std::string second = dir / (isOpaque ? "opaque1.png" : "sprite1.png");
      // Removes the frames of the previous pass, which would otherwise be refused as existing
      // outputs.
      fs::remove_all(dir / "out");
      const ToolRun run = RunTool(dir, {"render", first, second, "-o", dir / "out/", "--channels",
                                        order, "--set", "GLOW=1", "--set", "MULTIPLIER=80"});
      EXPECT_EQ(run.Status, 0) << order << "\n" << run.Err;
      // Compares two truth values, so a note missing for the opaque frames fails just as a note
      // given for the sprites does.
      EXPECT_EQ(run.Err.find("has no transparency") != std::string::npos, isOpaque)
          << order << (isOpaque ? " opaque" : " sprite") << "\n"
          << run.Err;
    }
  }
}

TEST(ToolCommandLine, SmallFormsAndHelpTexts) {
  ScratchDir dir;
  SavePng(dir / "in.png", Sprite(40, 30, 20, 15));
  // --lang and --alpha in any letter case; --threads 0 is all processors.
  ToolRun french = RunTool(dir, {"panel", "--lang", "FR"});
  ASSERT_EQ(french.Status, 0) << french.Err;
  EXPECT_NE(french.Out.find("Fichier"), std::string::npos) << french.Out;
  // Mixes the small forms in one run: a capital in Straight, channel letters in lower case, and a
  // gradient with one colour of six digits and one of eight.
  ToolRun run = RunTool(
      dir, Join({"render", dir / "in.png", "-o", dir / "out.png", "--threads", "0", "--alpha",
                 "Straight", "--channels", "rgba", "--stats", "--gradient", "#FF8000,#2040FF80"},
                Lit));
  ASSERT_EQ(run.Status, 0) << run.Err;
  // --stats for a single image too.
  EXPECT_NE(run.Err.find("solvane: stats frames=1 "), std::string::npos) << run.Err;
  // The --set help names every key with its panel label and range.
  ToolRun help = RunTool(dir, {"render", "--help"});
  EXPECT_EQ(help.Status, 0);
  for (const char *text : {"SAMPLESIZE", "Sampling: 1 to 10 (default 0)", "SHADEFORCE",
                           "Power: 0.1 to 100 %", "RENDERMODE", "0 Low, 1 High"})
    EXPECT_NE(help.Out.find(text), std::string::npos) << text << "\n" << help.Out;
}

TEST(ToolPreset, SayingWhyAPresetCannotBeWritten) {
  ScratchDir dir;
  // Two levels of the path are missing. The message must name the folder that is not there, not
  // the preset file.
  ToolRun save = RunTool(dir, {"preset", "save", dir / "no/such/p.light"});
  EXPECT_EQ(save.Status, 2);
  EXPECT_NE(save.Err.find("Can't open file (the folder " + (dir / "no/such") + " does not exist)"),
            std::string::npos)
      << save.Err;
}

// The render examples of the README and of the command line's page, run as
// written from the repository root with a fresh store, each change every
// image they write visibly.
std::vector<std::string> ReadmeRenderExamples() {
  std::vector<std::string> commands;
  for (const char *page : {"/README.md", "/docs/command-line.md"}) {
    std::istringstream in(ReadText(std::string(SOLVANE_SOURCE_DIR) + page));
    std::string line, command;
    while (std::getline(in, line)) {
      // A command begins only at a line that starts with the tool's render call. Once one is under
      // way, the following lines belong to it whatever they begin with.
      if (command.empty() && line.rfind("$tool render ", 0) != 0) continue;
      const bool continued = !line.empty() && line.back() == '\\';
      // Only the backslash is dropped, so the blank before it still separates the words: "a.png \"
      // followed by "-o out/" becomes "a.png -o out/".
      command += continued ? line.substr(0, line.size() - 1) : line;
      if (!continued) {
        commands.push_back(command);
        command.clear();
      }
    }
  }
  return commands;
}

// Shell words of a command: single quotes kept together, "#" comments dropped.
std::vector<std::string> Words(const std::string &command) {
  std::vector<std::string> words;
  std::string word;
  // inWord is kept apart from word being empty, so that a pair of quotes with nothing between them
  // still yields a word.
  bool quoted = false, inWord = false;
  for (char c : command) {
    if (c == '\'') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && c == '#' && !inWord) {
      break;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // The last word has no blank after it to end it, so it is added here.
  if (inWord) words.push_back(word);
  return words;
}

TEST(ToolReadme, EveryRenderExampleVisiblyChangesItsImages) {
  ScratchDir dir;
  const std::string source = SOLVANE_SOURCE_DIR;
  const std::vector<std::string> commands = ReadmeRenderExamples();
  // Guards against the pages changing their form: if no command were recognised, the loop would
  // pass without running anything.
  ASSERT_GE(commands.size(), 4u);
  for (const std::string &command : commands) {
    std::vector<std::string> words = Words(command);
    ASSERT_GE(words.size(), 4u) << command;
    std::vector<std::string> args, inputs;
    std::string output;
    // Starts at 1 to skip the "$tool" word, which makes "render" the first argument.
    for (size_t i = 1; i < words.size(); ++i) {
      std::string word = words[i];
      // Inputs are read from the source tree and outputs go to the scratch folder, so running the
      // examples writes nothing into the repository.
      if (word.rfind("examples/", 0) == 0) word = source + "/" + word;
      if (word.rfind("out/", 0) == 0) word = dir / word;
      if (word.find('*') != std::string::npos) {
        // frames/frame*.png: the folder's files that fit, in order.
        const fs::path pattern(word);
        // Turns the shell pattern into a regular expression matched against the whole name:
        // frame*.png becomes frame.*.png.
        const std::regex fits(
            std::regex_replace(pattern.filename().string(), std::regex("\\*"), ".*"));
        std::vector<std::string> found;
        for (const auto &entry : fs::directory_iterator(pattern.parent_path()))
          if (std::regex_match(entry.path().filename().string(), fits))
            found.push_back(entry.path().string());
        // A directory is listed in no particular order, while a shell sorts its matches, and the
        // order decides which input is which frame.
        std::sort(found.begin(), found.end());
        args.insert(args.end(), found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
        continue;
      }
      if (i >= 2 && words[i - 1] == "-o") output = word;
      // args is one longer than inputs as long as it holds just "render" and the inputs. The first
      // option puts it further ahead, so the values of options are not mistaken for inputs. With
      // "render a.png -o out/b.png" only a.png is taken.
      if (args.size() == inputs.size() + 1 && word.rfind("-", 0) != 0) inputs.push_back(word);
      args.push_back(word);
    }
    fs::create_directories(dir / "out");
    const ToolRun run = RunTool(dir, args);
    ASSERT_EQ(run.Status, 0) << command << "\n" << run.Err;
    // Without --frames every input is rendered. Otherwise only the range given is checked, counted
    // from 0 within the whole list of inputs.
    int32_t first = 0, last = int32_t(inputs.size()) - 1;
    // If the option is absent, find returns the end and the index equals args.size(), so the test
    // below is false and the full range stays.
    const size_t frames = std::find(args.begin(), args.end(), "--frames") - args.begin();
    if (frames + 1 < args.size()) std::sscanf(args[frames + 1].c_str(), "%d-%d", &first, &last);
    for (int32_t i = first; i <= last; ++i) {
      std::string written = output;
      // Works out the file name as the tool is expected to: a pattern is filled with the frame's
      // index, a folder takes the input's file name, and anything else is the name itself.
      if (output.find('%') != std::string::npos) {
        char name[4096];
        std::snprintf(name, sizeof name, output.c_str(), int(i));
        written = name;
      } else if (output.back() == '/') {
        written = output + fs::path(inputs[size_t(i)]).filename().string();
      }
      const hostkit::RgbaImage before = LoadPng(inputs[size_t(i)]), after = LoadPng(written);
      // The byte count divided by 4 is the number of pixels, so more than one in a hundred must
      // change visibly; an image of 3072 pixels needs at least 31.
      EXPECT_GT(VisiblyChanged(before, after), before.Pixels.size() / 4 / 100) << command << "\n"
                                                                               << written;
    }
  }
}

} // namespace
