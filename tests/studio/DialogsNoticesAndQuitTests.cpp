// What the studio says and asks while it renders: the plug-in's requester
// and a message arriving together, the plug-in's words from live renders
// and from the user's Apply, the notes on options that change nothing (the
// tool's notes), and quitting while renders are queued.
#include "tests/studio/WindowTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using namespace studiotest;

namespace {

using Clock = std::chrono::steady_clock;

// A large sprite (an opaque disc and bar on transparency) and settings that
// take it seconds to light on one processor: renders long enough for the
// user to act while they run. The high quality's box sums keep it slow as
// the rays get faster.
bool WriteSlowScene(const std::string &folder, const std::vector<std::string> &names) {
  for (size_t i = 0; i < names.size(); ++i)
    if (!WriteImage(folder + "/" + names[i], 1000, 1000, [&](int x, int y, uint8_t *p) {
          const bool disc = std::hypot(x - 500 - int(i) * 40, y - 500) < 300;
          const bool bar = x > 100 && x < 220 && y > 100 && y < 900;
          p[0] = disc ? 220 : 40;
          p[1] = 120;
          p[2] = bar ? 220 : 40;
          p[3] = disc || bar ? 255 : 0;
        }))
      return false;
  return WritePreset(folder + "/slow.light", {"LIGHTEN=1", "DARKEN=1", "GLOW=1", "RAYS=1",
                                              "SAMPLESIZE=10", "RENDERMODE=1", "FALLOFF=2000"});
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// solvane render's notes for one image, run in the image's folder so that
// it names the image as the studio does.
std::vector<std::string> ToolNotes(const std::string &image, const std::string &folder,
                                   const std::string &settings) {
  const fs::path path(image);
  const std::string command = "cd " + path.parent_path().string() + " && " + BuildBin() +
                              "/solvane render " + path.filename().string() + " -o " + folder +
                              "/tool-out.png -y --prefs " + folder + "/tool.ini " + settings +
                              " 2>" + folder + "/tool-notes.txt";
  std::vector<std::string> notes;
  if (RunCommand(command) != 0) return notes;
  std::ifstream in(folder + "/tool-notes.txt");
  std::string line;
  const std::string prefix = "solvane: note: ";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) notes.push_back(line.substr(prefix.size()));
  return notes;
}

// The same note in two programs' words: equal up to the first colon, where
// each names the settings to change its own way.
std::string Gist(const std::string &note) { return note.substr(0, note.find(':')); }

std::vector<std::string> StudioNotes(const Probe &probe) { return probe.Notes; }

} // namespace

// A message and the plug-in's file requester reaching the window in the
// same frames (an Open that fails and File > Load, both queued behind a
// sequence render): both are shown, one after the other, and the requester
// still answers the plug-in, which loads the preset chosen.
TEST_F(StudioWindowTest, MessageAndRequesterArrivingTogetherAreBothShown) {
  ScopedFolder scratch;
  const std::string folder = scratch.Path;
  ASSERT_TRUE(WriteSlowScene(folder, {"a.png", "b.png", "c.png"}));
  const std::string bad = folder + "/broken.png";
  { std::ofstream(bad) << "not a PNG"; }
  Studio studio(Server, {folder + "/a.png", folder + "/b.png", folder + "/c.png", "--preset",
                         folder + "/slow.light", "--threads", "1"});
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_TRUE(WaitItemValue(studio, 13, "1"));
  ASSERT_TRUE(studio.ClickControl("rendersequence"));
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("rendering") == "1"; }));
  ASSERT_TRUE(OpenThroughDialog(studio, bad));
  studio.ClickItem(50); // File, then Load
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Items.count(-5000) != 0; }));
  studio.ClickItem(-5000);
  ASSERT_EQ(studio.Last().Word("rendering"), "1")
      << "the render ended before both were queued: the case is not shown";
  ASSERT_NE(studio.Last().Word("modal"), "message")
      << "the message came while the File menu was open, before Load was chosen: the case is "
         "not shown";

  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "message"; }));
  EXPECT_NE(studio.Last().Line("modaltext").find("broken.png"), std::string::npos);
  studio.Keys("Return");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; }))
      << "the requester was dropped; shown: " << studio.Last().Line("modal") << " "
      << studio.Last().Line("modaltext") << ", rendering " << studio.Last().Line("rendering");
  studio.TypeOver(Example("fade.light"));
  EXPECT_TRUE(WaitItemValue(studio, 13, "0"))
      << "the preset chosen in the requester was not loaded";
  EXPECT_TRUE(WaitItemValue(studio, 12, "1"));
  EXPECT_EQ(studio.Quit(), 0);
}

// Quitting with an Apply queued behind a running render: the running render
// stops, the queued one never starts, and a setting typed before the quit is
// still stored. Quitting takes a fraction of one render, measured first.
TEST_F(StudioWindowTest, QuittingDropsQueuedRendersAndKeepsTheSettings) {
  ScopedFolder scratch;
  const std::string folder = scratch.Path;
  ASSERT_TRUE(WriteSlowScene(folder, {"big.png"}));
  const std::string prefs = folder + "/studio.ini";
  { std::ofstream(prefs) << "[Studio]\nLIVE=0\n"; }
  Studio studio(Server, {folder + "/big.png", "--preset", folder + "/slow.light", "--threads", "1",
                         "--prefs", prefs});
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_EQ(studio.Last().Word("live"), "0");

  const int64_t before = int64_t(studio.Last().Number("renders"));
  const auto applied = Clock::now();
  studio.ClickItem(8);
  ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
    return p.Word("idle") == "1" && int64_t(p.Number("renders")) > before;
  }));
  const double oneRender = SecondsSince(applied);

  studio.ClickItem(8);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("rendering") == "1"; }));
  studio.ClickItem(8); // queued behind the running render
  TypeIntoItem(studio, 4, "33");
  const auto quitting = Clock::now();
  EXPECT_EQ(studio.Quit(), 0);
  const double quit = SecondsSince(quitting);
  EXPECT_LT(quit, oneRender / 2) << "quitting took " << quit << " s, one render " << oneRender
                                 << " s: the queued Apply ran";
  EXPECT_EQ(PreferenceValue(prefs, "Solvane", "FORCE"), "33");
}

// The plug-in's words during live renders (Path = Stroke with no stroke)
// go to the status line's notice, once, not to a dialog per edit; the same
// words from an Apply the user clicked are a dialog.
TEST_F(StudioWindowTest, LiveRenderWordsGoToTheNoticeAndApplysToADialog) {
  Studio studio(Server, {Example("scene.png")});
  ASSERT_TRUE(WaitPanel(studio));
  studio.ClickItem(11); // Shaded
  ASSERT_TRUE(WaitItemValue(studio, 11, "1"));
  studio.ClickItem(7); // Path = Stroke, and no stroke
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Items.count(-701) != 0; }));
  studio.ClickItem(-701);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Word("idle") == "1" && p.Line("livemessage").find("stroke") != std::string::npos;
  })) << "the plug-in's words are not on the notice line";
  const std::string notice = studio.Last().Line("livemessage");
  for (const char *strength : {"30", "31", "32"}) {
    TypeIntoItem(studio, 4, strength);
    ASSERT_TRUE(WaitItemValue(studio, 4, strength));
    ASSERT_TRUE(studio.WaitIdle());
    EXPECT_EQ(studio.Last().Word("modal"), "-") << "a dialog after typing " << strength;
    EXPECT_EQ(studio.Last().Line("livemessage"), notice);
  }
  const Probe &shown = studio.Last();
  ASSERT_EQ(shown.Controls.count("livemessage"), 1u) << "the notice is not drawn";
  EXPECT_GT(shown.Controls.at("livemessage").Y, shown.Number("window", 1) - 30)
      << "the notice is not on the status line";

  studio.ClickItem(8); // Apply
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "message"; }))
      << "Apply's words did not come as a dialog";
  EXPECT_NE(studio.Last().Line("modaltext").find("stroke"), std::string::npos);
  studio.Keys("Return");
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("modal") == "-"; }));
  EXPECT_EQ(studio.Quit(), 0);
}

// Options that change nothing on the image shown are noted on the status
// line with the notes solvane render prints for the same settings, and the
// note goes once the setting that was missing is given.
TEST_F(StudioWindowTest, OptionsThatChangeNothingAreNotedAsTheToolNotesThem) {
  ScopedFolder scratch;
  const std::string folder = scratch.Path;
  const std::string opaque = folder + "/opaque.png";
  ASSERT_TRUE(WriteImage(opaque, 96, 64, [](int x, int, uint8_t *p) {
    p[0] = uint8_t(x * 2);
    p[1] = 90;
    p[2] = 160;
    p[3] = 255;
  }));
  struct Case {
    const char *name;
    std::string image;
    std::vector<std::pair<int, std::string>> typed; // item, text
    std::vector<int> ticked;
    std::string toolSettings;
    std::pair<int, std::string> remedy; // typed afterwards: the first note goes
  } cases[] = {
      {"Lighted at the defaults", Example("scene.png"), {}, {10}, "--set LIGHTEN=1", {18, "2"}},
      {"Shaded on an opaque image",
       opaque,
       {{18, "2"}},
       {11},
       "--set SAMPLESIZE=2 --set DARKEN=1",
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> expected = ToolNotes(c.image, folder, c.toolSettings);
    ASSERT_FALSE(expected.empty()) << "solvane render gave no note: the case shows nothing";
    Studio studio(Server, {c.image});
    ASSERT_TRUE(WaitPanel(studio));
    for (const auto &[item, text] : c.typed) {
      TypeIntoItem(studio, item, text);
      ASSERT_TRUE(WaitItemValue(studio, item, text));
    }
    for (int item : c.ticked) {
      studio.ClickItem(item);
      ASSERT_TRUE(WaitItemValue(studio, item, "1"));
    }
    ASSERT_TRUE(studio.WaitFor([&](const Probe &p) {
      return p.Word("idle") == "1" && StudioNotes(p).size() == expected.size();
    })) << "the studio shows "
        << StudioNotes(studio.Last()).size() << " notes, the tool " << expected.size();
    const std::vector<std::string> notes = StudioNotes(studio.Last());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(Gist(notes[i]), Gist(expected[i])) << notes[i] << " | " << expected[i];
    if (c.remedy.first != 0) {
      TypeIntoItem(studio, c.remedy.first, c.remedy.second);
      ASSERT_TRUE(WaitItemValue(studio, c.remedy.first, c.remedy.second));
      EXPECT_TRUE(studio.WaitFor([&](const Probe &p) {
        const std::vector<std::string> now = StudioNotes(p);
        return p.Word("idle") == "1" && std::find(now.begin(), now.end(), notes[0]) == now.end();
      })) << "the note stayed after its setting was given";
    }
    EXPECT_EQ(studio.Quit(), 0);
  }
}
