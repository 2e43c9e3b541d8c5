// Undo and redo, Reset, the gradient editor's colour range and Copy as
// command, in a real window with real input: every step must reach the
// plug-in, which the saved bytes prove against solvane render's.
#include "tests/studio/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace studiotest;

namespace {

class StudioEditsTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Running()) << "Xvfb did not start"; }
  XServer Server;
};

// Apply, then the lit image saved through the studio's dialog into the
// studio's folder under name; the path written.
std::string ApplyAndSave(Studio &studio, const std::string &name) {
  const int64_t before = int64_t(studio.Last().Number("renders"));
  studio.ClickItem(8);
  if (!studio.WaitFor([&](const Probe &p) {
        return p.Word("idle") == "1" && int64_t(p.Number("renders")) > before;
      }))
    return "";
  const std::string path = studio.Folder() + "/" + name;
  return SaveThroughDialog(studio, path, path) ? path : "";
}

bool SameBytesAsTool(Studio &studio, const std::string &saved, const std::string &input,
                     const std::string &arguments) {
  const std::string reference = saved + ".tool.png";
  const std::string command = ToolRender({input}, reference, studio.Folder(), arguments);
  if (RunCommand(command) != 0) {
    ADD_FAILURE() << command;
    return false;
  }
  const std::vector<uint8_t> ours = FileBytes(saved);
  return !ours.empty() && ours == FileBytes(reference);
}

bool WaitUndo(Studio &studio, const std::string &state) {
  return studio.WaitFor(
      [&](const Probe &p) { return p.Line("undo") == state && p.Word("idle") == "1"; });
}

// The clipboard's text as another X client reads it (xclip, scripts/packages.txt).
std::string Clipboard(const XServer &server, const std::string &folder) {
  const std::string out = folder + "/clipboard.txt";
  if (RunCommand("command -v xclip > /dev/null") != 0) {
    ADD_FAILURE() << "xclip is not installed: the clipboard cannot be read";
    return "";
  }
  if (RunCommand("DISPLAY=" + server.Name() + " xclip -o -selection clipboard > " + out) != 0)
    return "";
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

} // namespace

// Each edit is one step: a typed value, a tick, a whole drag of the light.
// Ctrl+Z walks back, Ctrl+Shift+Z and Ctrl+Y forward, and the plug-in holds
// each step: the image saved after undoing is solvane render's of that step.
TEST_F(StudioEditsTest, UndoAndRedoStepThroughEveryEdit) {
  Studio studio(Server, {Example("scene.png"), "--light", "100,80"});
  ASSERT_TRUE(WaitPanel(studio));
  ASSERT_TRUE(WaitUndo(studio, "0 0")) << "a fresh studio has something to undo";
  TypeIntoItem(studio, 4, "75"); // Strength
  ASSERT_TRUE(WaitItemValue(studio, 4, "75"));
  studio.ClickItem(10); // Lighted
  ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
  TypeIntoItem(studio, 9, "60"); // Falloff
  ASSERT_TRUE(WaitItemValue(studio, 9, "60"));
  ASSERT_TRUE(studio.WaitIdle());
  studio.DragOnImage(100, 80, 150, 110);
  ASSERT_TRUE(studio.WaitFor([](const Probe &p) {
    return p.Number("light", 0) != 100 && p.Word("idle") == "1";
  })) << "the drag did not move the light";
  const std::string movedX = studio.Last().Items.at(2).Value;

  studio.Keys("ctrl+z"); // the whole drag at once
  ASSERT_TRUE(WaitItemValue(studio, 2, "100.00")) << "the drag was not one step";
  EXPECT_EQ(studio.Last().Items.at(3).Value, "80.00");
  studio.Keys("ctrl+z");
  ASSERT_TRUE(WaitItemValue(studio, 9, "250"));
  studio.Keys("ctrl+z");
  ASSERT_TRUE(WaitItemValue(studio, 10, "0"));
  EXPECT_EQ(studio.Last().Items.at(4).Value, "75");
  studio.Keys("ctrl+shift+z");
  ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
  studio.Keys("ctrl+y");
  ASSERT_TRUE(WaitItemValue(studio, 9, "60"));
  ASSERT_TRUE(WaitUndo(studio, "1 1"));
  // What the plug-in holds now is the step: Strength 75, Lighted, Falloff 60.
  const std::string saved = ApplyAndSave(studio, "step.png");
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(SameBytesAsTool(studio, saved, Example("scene.png"),
                              "--set FORCE=75 --set LIGHTEN=1 --set FALLOFF=60 --light 100,80"))
      << "the undone state is not what the plug-in renders";
  // A new edit drops what was undone.
  studio.ClickItem(11); // Shaded
  ASSERT_TRUE(WaitItemValue(studio, 11, "1"));
  ASSERT_TRUE(WaitUndo(studio, "1 0"));
  studio.Keys("ctrl+y");
  ASSERT_TRUE(studio.WaitIdle());
  EXPECT_NE(studio.Last().Items.at(2).Value, movedX) << "the dropped drag came back";
  EXPECT_EQ(studio.Quit(), 0);
}

// Reset puts every setting at the plug-in's defaults and the light at the
// image's centre, as a first use does, and is itself undone in one step.
TEST_F(StudioEditsTest, ResetGivesThePlugInsDefaultsAndIsUndone) {
  Studio studio(Server,
                {Example("star.png"), "--preset", Example("combined.light"), "--light", "10,12"});
  ASSERT_TRUE(WaitPanel(studio));
  TypeIntoItem(studio, 4, "90");
  ASSERT_TRUE(WaitItemValue(studio, 4, "90"));
  const std::map<int, ProbeItem> before = studio.Last().Items;
  ASSERT_TRUE(studio.ClickControl("reset"));
  ASSERT_TRUE(WaitItemValue(studio, 4, "20")) << "Strength is not at its default";
  ASSERT_TRUE(WaitPanel(studio));
  const Probe reset = studio.Last();
  EXPECT_EQ(reset.Items.at(9).Value, "250");
  for (int tick : {10, 11, 12, 13, 14})
    EXPECT_EQ(reset.Items.at(tick).Value, "0") << "item " << tick;
  // Lighted alone at the defaults: solvane render with nothing else set.
  studio.ClickItem(10);
  ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
  const std::string light = reset.Items.at(2).Value + "," + reset.Items.at(3).Value;
  const std::string saved = ApplyAndSave(studio, "defaults.png");
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(
      SameBytesAsTool(studio, saved, Example("star.png"), "--set LIGHTEN=1 --light " + light))
      << "Reset did not give the plug-in's defaults";
  // Two steps back: before the tick, then before the reset, ramp included.
  studio.Keys("ctrl+z ctrl+z");
  ASSERT_TRUE(WaitItemValue(studio, 4, "90"));
  for (const auto &[item, was] : before) {
    if (item > 0 && !was.Value.empty()) {
      EXPECT_EQ(studio.Last().Items.at(item).Value, was.Value) << "item " << item;
    }
  }
  const std::string back = ApplyAndSave(studio, "back.png");
  ASSERT_FALSE(back.empty());
  EXPECT_TRUE(
      SameBytesAsTool(studio, back, Example("star.png"),
                      "--preset " + Example("combined.light") + " --set FORCE=90 --light 10,12"))
      << "undoing Reset did not bring back the preset's ramp and settings";
  EXPECT_EQ(studio.Quit(), 0);
}

// The gradient editor sets the host's colour range; Take gives it to the
// Colors button. The light then has the colours solvane render gives for
// --gradient with the same text, the store keeps it for the next run, and
// undo takes the ramp back.
TEST_F(StudioEditsTest, GradientEditorGivesTheLightItsColours) {
  std::string gradient;
  {
    Studio studio(Server, {Example("scene.png"), "--light", "120,90"});
    ASSERT_TRUE(WaitPanel(studio));
    studio.ClickItem(10); // Lighted
    ASSERT_TRUE(WaitItemValue(studio, 10, "1"));
    studio.ClickItem(13); // Volumic Haze
    ASSERT_TRUE(WaitItemValue(studio, 13, "1"));
    ASSERT_TRUE(studio.ClickControl("colours"));
    ASSERT_TRUE(
        studio.WaitFor([](const Probe &p) { return p.Controls.count("gradient.colour1"); }));
    // The first stop a warm orange, typed as hex; the second half transparent blue.
    auto typeHex = [&](const std::string &control, const std::string &hex) {
      const ProbeItem field = studio.Last().Controls.at(control);
      studio.Click(int(field.X + 30), int(field.CentreY()));
      studio.TypeOver(hex);
    };
    typeHex("gradient.colour0", "FF8020FF");
    typeHex("gradient.colour1", "2040FF80");
    ASSERT_TRUE(studio.ClickControl("gradient.add"));
    ASSERT_TRUE(
        studio.WaitFor([](const Probe &p) { return p.Controls.count("gradient.colour2"); }));
    // The added stop sits in the middle; move it to entry 40 and make it white.
    const ProbeItem entry = studio.Last().Controls.at("gradient.entry1");
    studio.Click(int(entry.X + 20), int(entry.CentreY()));
    studio.TypeOver("40");
    typeHex("gradient.colour1", "FFFFFFFF");
    ASSERT_TRUE(studio.ClickControl("gradient.take"));
    ASSERT_TRUE(studio.WaitFor(
        [](const Probe &p) { return p.Word("gradient") != "-" && p.Word("idle") == "1"; }));
    gradient = studio.Last().Word("gradient");
    EXPECT_EQ(gradient, "#FF8020@0,#FFFFFF@40,#2040FF80@255");
    const std::string saved = ApplyAndSave(studio, "gradient.png");
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(SameBytesAsTool(studio, saved, Example("scene.png"),
                                "--set LIGHTEN=1 --set GLOW=1 --light 120,90 --gradient '" +
                                    gradient + "'"))
        << "the light does not have the gradient's colours";
    // Undo: the white range again, as the plug-in started.
    studio.Keys("Escape ctrl+z");
    ASSERT_TRUE(WaitUndo(studio, "1 1"));
    const std::string undone = ApplyAndSave(studio, "undone.png");
    ASSERT_FALSE(undone.empty());
    EXPECT_TRUE(SameBytesAsTool(studio, undone, Example("scene.png"),
                                "--set LIGHTEN=1 --set GLOW=1 --light 120,90"))
        << "undo did not take the colours back";
    EXPECT_EQ(studio.Quit(), 0);
    EXPECT_EQ(PreferenceValue(studio.PreferencesPath(), "Studio", "GRADIENT"), gradient);
    Studio again(Server, {Example("scene.png"), "--prefs", studio.PreferencesPath()});
    ASSERT_TRUE(WaitPanel(again));
    EXPECT_EQ(again.Last().Word("gradient"), gradient) << "the store did not keep the gradient";
    EXPECT_EQ(again.Quit(), 0);
  }
}

// Copy command puts on the clipboard the solvane render command that gives
// the very bytes the studio saves: a preset's ramp with soft alpha, boxes
// typed, a picked light; and a sequence following a stroke drawn by hand.
TEST_F(StudioEditsTest, CopiedCommandRendersTheSameBytes) {
  ScopedFolder inputs;
  fs::copy_file(Example("scene.png"), inputs.Path + "/scene.png");
  {
    Studio studio(Server, {inputs.Path + "/scene.png", "--preset", Example("combined.light")});
    ASSERT_TRUE(WaitPanel(studio));
    TypeIntoItem(studio, 15, "33.37"); // Density, shown as 33
    ASSERT_TRUE(WaitItemValue(studio, 15, "33"));
    TypeIntoItem(studio, 9, "77");
    ASSERT_TRUE(WaitItemValue(studio, 9, "77"));
    studio.ClickItem(1); // Set, then a click on the image
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("picking") == "1"; }));
    int sx, sy;
    studio.ImagePixelOnScreen(61, 47, sx, sy);
    studio.Click(sx, sy);
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Number("light", 0) == 61; }));
    const std::string saved = ApplyAndSave(studio, "studio.png");
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(studio.ClickControl("copycommand"));
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("command") != "0"; }));
    const std::string command = Clipboard(Server, studio.Folder());
    ASSERT_NE(command.find(" render "), std::string::npos) << command;
    ASSERT_EQ(RunCommand(command + " --quiet"), 0) << command;
    const std::vector<uint8_t> ours = FileBytes(saved);
    ASSERT_FALSE(ours.empty());
    EXPECT_TRUE(ours == FileBytes(inputs.Path + "/scene-lit.png")) << command;
    EXPECT_EQ(studio.Quit(), 0);
  }
  {
    std::vector<std::string> arguments;
    for (const std::string &frame : SequenceFrames()) {
      const std::string copy = inputs.Path + "/" + fs::path(frame).filename().string();
      fs::copy_file(frame, copy);
      arguments.push_back(copy);
    }
    Studio studio(Server, arguments);
    ASSERT_TRUE(WaitPanel(studio));
    ASSERT_TRUE(studio.ClickControl("draw"));
    studio.DragOnImage(10, 10, 90, 60);
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Number("stroke") > 2; }));
    ASSERT_TRUE(studio.ClickControl("draw"));
    ASSERT_TRUE(StrokePathAndLighted(studio)); // now that there is a stroke
    studio.ClickItem(8);
    ASSERT_TRUE(studio.WaitFor(
        [](const Probe &p) { return p.Word("idle") == "1" && p.Word("frames", 2) == "8"; }));
    const std::string folder = studio.Folder() + "/lit";
    ASSERT_TRUE(SaveThroughDialog(studio, folder, folder + "/frame07.png"));
    ASSERT_TRUE(studio.ClickControl("copycommand"));
    ASSERT_TRUE(studio.WaitFor([](const Probe &p) { return p.Word("command") != "0"; }));
    const std::string command = Clipboard(Server, studio.Folder());
    ASSERT_NE(command.find("--stroke"), std::string::npos) << command;
    ASSERT_EQ(RunCommand(command + " --quiet"), 0) << command;
    for (int i = 0; i < 8; ++i) {
      const std::string name = "frame0" + std::to_string(i) + ".png";
      const std::vector<uint8_t> ours = FileBytes(folder + "/" + name);
      ASSERT_FALSE(ours.empty()) << name;
      EXPECT_TRUE(ours == FileBytes(inputs.Path + "/lit/" + name)) << name << ": " << command;
    }
    EXPECT_EQ(studio.Quit(), 0);
  }
}
