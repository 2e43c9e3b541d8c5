// solvane render against the plug-in driven directly through the stand-in
// host; sequences split with --frames against one whole run; the alpha
// conversions both ways; and the host's channel orders.
#include "ToolTestSupport.h"

#include "hostkit/HostSession.h"
#include "hostkit/PixelConvert.h"
#include "platform/toolbox/ToolboxUser.h"
#include "settings/PanelItems.h"

#include <cstring>

namespace {

using namespace tooltest;

// Switches on five effects and sets the falloff, so a comparison covers them together. The first
// test repeats these same settings by hand through panel items; a change here needs the same
// change there.
const std::vector<std::string> AllEffects = {"--set", "LIGHTEN=1", "--set", "DARKEN=1",
                                             "--set", "GLOW=1",    "--set", "DISTANCEFADE=1",
                                             "--set", "RAYS=1",    "--set", "FALLOFF=60"};

// Takes the first list by value, so the caller's list stays as it was. Nested calls keep their
// order, which puts the command word first, then the inputs, then the options.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The number of pixels the render changed: a render that changes nothing
// would pass every comparison below.
size_t ChangedPixels(const hostkit::RgbaImage &before, const hostkit::RgbaImage &after) {
  // Both images must have the same size, since the loop is bounded by the first. A pixel counts
  // once however many of its four bytes differ.
  size_t changed = 0;
  for (size_t i = 0; i + 3 < before.Pixels.size(); i += 4)
    changed += std::memcmp(&before.Pixels[i], &after.Pixels[i], 4) != 0 ? 1 : 0;
  return changed;
}

TEST(ToolRender, GivesThePixelsOfTheSameRenderDrivenThroughTheHost) {
  ScratchDir dir;
  const hostkit::RgbaImage input = Sprite(64, 48, 30, 22);
  SavePng(dir / "in.png", input);
  // The direct run below hands the file's bytes to the host without any alpha conversion, so the
  // tool has to be told they are premultiplied already. The light position and the thread count
  // are likewise repeated there.
  ToolRun run =
      RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "out.png", "--prefs", dir / "p.ini",
                         "--alpha", "premultiplied", "--light", "50.5,10", "--threads", "3"},
                        AllEffects));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const hostkit::RgbaImage tool = LoadPng(dir / "out.png");
  // Pixels.size() counts bytes, four to a pixel: 64 x 48 gives 12288, and an eighth of that is
  // 1536, half of the 3072 pixels.
  EXPECT_GT(ChangedPixels(input, tool), input.Pixels.size() / 8);

  // The same, by hand: the host's BGRA bytes, the panel's items, Apply.
  hostkit::PluginLibrary library;
  std::string error;
  ASSERT_TRUE(library.Load(SOLVANE_PLUGIN_PATH, error)) << error;
  hostkit::HostImage host;
  host.Width = input.Width;
  host.Height = input.Height;
  host.Pixels = input.Pixels;
  for (size_t i = 0; i < host.Pixels.size(); i += 4)
    std::swap(host.Pixels[i], host.Pixels[i + 2]);
  {
    // The session sits in its own block so that it is destroyed before the library whose entry
    // point it calls.
    hostkit::HostSession session(library.Entry());
    session.SetProcessorCount(3);
    session.SetImage(host);
    ASSERT_EQ(session.Open(), 1);
    ASSERT_EQ(session.Parameters(), 1);
    // The five items stand for the five switches of AllEffects; the typed falloff and light values
    // below complete the tool's command line.
    for (int32_t item : {ItemLighted, ItemShaded, ItemHaze, ItemFade, ItemRaytracing})
      ASSERT_EQ(session.UserCheck(item, 1), 1) << item;
    ASSERT_EQ(session.UserType(ItemFalloff, "60"), 1);
    ASSERT_EQ(session.UserType(ItemLightX, "50.5"), 1);
    ASSERT_EQ(session.UserType(ItemLightY, "10"), 1);
    ASSERT_EQ(session.UserClick(ItemColors), 1);
    ASSERT_EQ(session.UserClick(ItemApply), 1);
    // Exactly one Apply must have been recorded before the image is taken, or the comparison could
    // run on something other than a single render.
    ASSERT_EQ(session.Applies().size(), 1u);
    // The result is copied out while the session is still open; host outlives the block and is
    // compared after it.
    host = session.Image();
    session.UserClosePanel(0);
    session.Close();
  }
  // The copy supplies the width, the height and the buffer size. The loop then overwrites all four
  // bytes of each pixel, exchanging blue and red back to the order of the PNG.
  hostkit::RgbaImage direct = input;
  for (size_t i = 0; i < host.Pixels.size(); i += 4) {
    direct.Pixels[i] = host.Pixels[i + 2];
    direct.Pixels[i + 1] = host.Pixels[i + 1];
    direct.Pixels[i + 2] = host.Pixels[i];
    direct.Pixels[i + 3] = host.Pixels[i + 3];
  }
  ExpectSamePixels(tool, direct, "tool against host");
}

TEST(ToolRender, FramePiecesMatchTheWholeSequence) {
  ScratchDir dir;
  // The third Sprite argument runs from 10 to 35 in steps of 5, so each frame is built from its
  // own input rather than one picture six times.
  std::vector<std::string> inputs;
  for (int i = 0; i < 6; ++i) {
    inputs.push_back(dir / ("in" + std::to_string(i) + ".png"));
    SavePng(inputs.back(), Sprite(48, 40, 10 + 5 * i, 20));
  }
  // The stroke is followed only because POSITIONSOURCE=1 is set as well; without it the file would
  // leave the light where it is.
  WriteText(dir / "stroke.txt", "2 2\n46 5\n30 38\n5 30\n");
  const std::vector<std::string> common =
      Join({"--prefs", dir / "p.ini", "--stroke", dir / "stroke.txt", "--set", "POSITIONSOURCE=1",
            "--quiet"},
           AllEffects);
  fs::create_directories(dir / "whole");
  fs::create_directories(dir / "pieces");
  // Both runs use the same file names in separate folders, which lets the loop below compare frame
  // i with frame i.
  ToolRun whole =
      RunTool(dir, Join(Join(Join({"render"}, inputs), {"-o", dir / "whole/f%02d.png"}), common));
  ASSERT_EQ(whole.Status, 0) << whole.Err;
  // The three ranges cover frames 0 to 5 without gap or overlap, one of them a single frame. Each
  // part still gets all six inputs and the full stroke: frame 3 must be lit and numbered as frame
  // 3 of the whole, not as the first of its piece.
  for (const char *piece : {"0-1", "2-2", "3-5"}) {
    ToolRun part = RunTool(dir, Join(Join(Join({"render"}, inputs),
                                          {"-o", dir / "pieces/f%02d.png", "--frames", piece}),
                                     common));
    ASSERT_EQ(part.Status, 0) << piece << "\n" << part.Err;
  }
  // Holds frame i - 1. It is empty while i is 0, so the check for movement starts with the second
  // frame.
  hostkit::RgbaImage previous;
  for (int i = 0; i < 6; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.png", i);
    const hostkit::RgbaImage a = LoadPng((dir.Path / "whole" / name).string());
    const hostkit::RgbaImage b = LoadPng((dir.Path / "pieces" / name).string());
    ExpectSamePixels(a, b, name);
    // The light moves along the stroke: consecutive frames differ.
    if (i > 0) {
      EXPECT_GT(ChangedPixels(previous, a), 0u) << name;
    }
    previous = a;
  }
}

// Renders one picture twice, once stored as straight alpha and once premultiplied here beforehand.
// Dividing the second result by its alpha must give the first, which checks the tool's conversion
// on the way in and on the way out.
TEST(ToolRender, StraightAlphaIsPremultipliedInAndDividedOut) {
  ScratchDir dir;
  const hostkit::RgbaImage straight = Sprite(56, 40, 28, 18);
  hostkit::RgbaImage premultiplied = straight;
  // Adding 127 before the division rounds to the nearest value: colour 200 under alpha 128 gives
  // (25600 + 127) / 255 = 100. Alpha 255 leaves the colour as it is, and alpha 0 makes it 0.
  for (size_t i = 0; i < straight.Pixels.size(); i += 4)
    for (size_t k = 0; k < 3; ++k)
      premultiplied.Pixels[i + k] =
          uint8_t((straight.Pixels[i + k] * straight.Pixels[i + 3] + 127) / 255);
  SavePng(dir / "straight.png", straight);
  SavePng(dir / "premultiplied.png", premultiplied);
  const std::vector<std::string> common =
      Join({"--prefs", dir / "p.ini", "--light", "5,5"}, AllEffects);
  // This run passes no --alpha, so it also relies on straight being the default.
  ToolRun a = RunTool(dir, Join({"render", dir / "straight.png", "-o", dir / "a.png"}, common));
  ToolRun b = RunTool(dir, Join({"render", dir / "premultiplied.png", "-o", dir / "b.png",
                                 "--alpha", "premultiplied"},
                                common));
  ASSERT_EQ(a.Status, 0) << a.Err;
  ASSERT_EQ(b.Status, 0) << b.Err;
  const hostkit::RgbaImage fromStraight = LoadPng(dir / "a.png");
  hostkit::RgbaImage expected = LoadPng(dir / "b.png");
  EXPECT_GT(ChangedPixels(premultiplied, expected), 0u);
  // Divides with rounding by adding half the alpha: 100 under alpha 128 gives (25500 + 64) / 128 =
  // 199. Alpha 0 is caught first, as there is nothing to divide by, and results above 255 are
  // clamped before the cast to a byte could wrap them.
  for (size_t i = 0; i < expected.Pixels.size(); i += 4) {
    const uint32_t alpha = expected.Pixels[i + 3];
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t c = expected.Pixels[i + k];
      expected.Pixels[i + k] =
          alpha == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (c * 255 + alpha / 2) / alpha));
    }
  }
  ExpectSamePixels(fromStraight, expected, "straight against premultiplied, divided out");
}

TEST(PixelConversion, PremultipliedValuesSurviveARoundTrip) {
  // A pixel the plug-in leaves alone must come out as it went in.
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t c = 0; c < 256; ++c) {
      // The trip starts from p, not from c. At low alpha many colours share one premultiplied
      // value, so c cannot be recovered, but p has to be.
      const uint8_t p = hostkit::Premultiply(c, a);
      ASSERT_EQ(hostkit::Premultiply(hostkit::Unpremultiply(p, a), a), p) << c << " " << a;
      // At full alpha premultiplying loses nothing, so here the colour itself must come back.
      if (a == 255) {
        ASSERT_EQ(hostkit::Unpremultiply(p, a), c);
      }
    }
  }
  EXPECT_EQ(hostkit::Unpremultiply(200, 0), 0);
  EXPECT_EQ(hostkit::Unpremultiply(200, 100), 255); // colours above alpha clamp
}

TEST(ToolRender, EveryChannelOrderGivesTheSamePicture) {
  ScratchDir dir;
  const hostkit::RgbaImage input = Sprite(50, 36, 24, 16);
  SavePng(dir / "in.png", input);
  hostkit::RgbaImage reference;
  // The first order supplies the reference for the others. The last one is in lower case and puts
  // alpha between the colours, so neither letter case nor a fixed alpha position may matter.
  for (const char *order : {"BGRA", "RGBA", "ARGB", "ABGR", "gbar"}) {
    // Each order writes to its own file, because an existing output is refused without --yes. The
    // gradient's colours have unequal red, green and blue, so exchanged channels would show.
    const std::string out = dir / (std::string("out-") + order + ".png");
    ToolRun run = RunTool(dir, Join({"render", dir / "in.png", "-o", out, "--prefs", dir / "p.ini",
                                     "--channels", order, "--gradient", "#FF8000FF,#2040FFFF"},
                                    AllEffects));
    ASSERT_EQ(run.Status, 0) << order << "\n" << run.Err;
    const hostkit::RgbaImage lit = LoadPng(out);
    // True on the first pass only. There the picture must have changed in more than 900 of its
    // 1800 pixels, so that the later passes compare a real render.
    if (reference.Pixels.empty()) {
      reference = lit;
      EXPECT_GT(ChangedPixels(input, lit), input.Pixels.size() / 8);
    } else {
      ExpectSamePixels(reference, lit, order);
    }
  }
}

TEST(ToolRender, OneThreadAndAnOldHostGiveTheSamePixelsAsManyThreads) {
  ScratchDir dir;
  SavePng(dir / "in.png", Sprite(64, 64, 30, 34));
  // All three runs share these options and differ in thread count or host version. The 8-thread
  // result serves as the reference for both comparisons.
  const std::vector<std::string> common =
      Join({"--prefs", dir / "p.ini", "--light", "60,4"}, AllEffects);
  ASSERT_EQ(
      RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "a.png", "--threads", "8"}, common))
          .Status,
      0);
  ASSERT_EQ(
      RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "b.png", "--threads", "1"}, common))
          .Status,
      0);
  ASSERT_EQ(
      RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "c.png", "--host-version", "5.0"},
                        common))
          .Status,
      0);
  ExpectSamePixels(LoadPng(dir / "a.png"), LoadPng(dir / "b.png"), "8 threads against 1");
  ExpectSamePixels(LoadPng(dir / "a.png"), LoadPng(dir / "c.png"), "host 6.0 against 5.0");
}

TEST(ToolRender, ThePngLevelChangesTheFilesNotThePixels) {
  ScratchDir dir;
  SavePng(dir / "a.png", Sprite(64, 48, 30, 20));
  SavePng(dir / "b.png", Sprite(64, 48, 34, 22));
  const std::vector<std::string> common = Join({"--prefs", dir / "p.ini", "--quiet"}, AllEffects);
  // One image is written on the host's thread, a sequence by the writer threads.
  for (const std::string level : {"0", "9"}) {
    ASSERT_EQ(RunTool(dir, Join({"render", dir / "a.png", "-o", dir / ("one" + level + ".png"),
                                 "--png-level", level},
                                common))
                  .Status,
              0);
    ASSERT_EQ(RunTool(dir, Join({"render", dir / "a.png", dir / "b.png", "-o",
                                 dir / ("seq" + level + "/"), "--png-level", level},
                                common))
                  .Status,
              0);
  }
  // Without --png-level the tool picks its own level; these frames are the reference for the
  // pixels.
  ASSERT_EQ(RunTool(dir, Join({"render", dir / "a.png", dir / "b.png", "-o", dir / "seq/"}, common))
                .Status,
            0);
  // The raw size of a 64 x 48 RGBA image, 12288 bytes. Level 0 adds the PNG framing and so exceeds
  // it, while level 9 must stay below 6144.
  const size_t stored = 64 * 48 * 4;
  for (const std::string name : {"one0.png", "seq0/a.png", "seq0/b.png"})
    EXPECT_GT(fs::file_size(dir / name), stored) << name << ": level 0 stores the rows";
  for (const std::string name : {"one9.png", "seq9/a.png", "seq9/b.png"})
    EXPECT_LT(fs::file_size(dir / name), stored / 2) << name << ": level 9 compresses";
  for (const std::string frame : {"a.png", "b.png"}) {
    const hostkit::RgbaImage lit = LoadPng(dir / ("seq/" + frame));
    ExpectSamePixels(lit, LoadPng(dir / ("seq0/" + frame)), frame + " level 0");
    ExpectSamePixels(lit, LoadPng(dir / ("seq9/" + frame)), frame + " level 9");
  }
  // The single image has the same input and settings as the sequence's first frame, so the two
  // ways of writing must agree as well.
  ExpectSamePixels(LoadPng(dir / "seq/a.png"), LoadPng(dir / "one0.png"), "one image, level 0");
  ExpectSamePixels(LoadPng(dir / "seq/a.png"), LoadPng(dir / "one9.png"), "one image, level 9");
}

TEST(ToolRender, SettingsPersistInThePreferenceStoreAsInTheHost) {
  ScratchDir dir;
  SavePng(dir / "in.png", Sprite(40, 40, 20, 20));
  const std::string prefs = dir / "p.ini";
  ASSERT_EQ(RunTool(dir, Join({"render", dir / "in.png", "-o", dir / "a.png", "--prefs", prefs},
                              AllEffects))
                .Status,
            0);
  // The second run sets nothing: the panel opens with what the first left.
  ToolRun again = RunTool(dir, {"render", dir / "in.png", "-o", dir / "b.png", "--prefs", prefs});
  // With the defaults nothing is ticked and a render is refused, so status 0 already means the
  // store was read. The comparison then shows that the values came back too.
  ASSERT_EQ(again.Status, 0) << again.Err;
  ExpectSamePixels(LoadPng(dir / "a.png"), LoadPng(dir / "b.png"), "second run");
  const std::string store = ReadText(prefs);
  EXPECT_NE(store.find("GLOW=1"), std::string::npos) << store;
  EXPECT_NE(store.find("WASOPEN=NO"), std::string::npos) << store;
}

} // namespace

namespace {

TEST(ToolCommandLine, SettingsMayComeBeforeTheInputs) {
  tooltest::ScratchDir dir;
  tooltest::SavePng(dir / "a.png", tooltest::Sprite(32, 32, 16, 16));
  tooltest::SavePng(dir / "b.png", tooltest::Sprite(32, 32, 18, 16));
  // The words after --set must be taken as its values, not as inputs, and the two paths after them
  // must still be found. The out folder does not exist yet and has to be made by the run.
  const tooltest::ToolRun run = tooltest::RunTool(
      dir, {"render", "--set", "LIGHTEN=1", "--set", "FORCE=41", dir / "a.png", dir / "b.png", "-o",
            dir / "out/", "--prefs", dir / "p.ini", "--quiet"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(tooltest::fs::exists(dir / "out/a.png"));
  EXPECT_TRUE(tooltest::fs::exists(dir / "out/b.png"));
  // Finding the second setting in the store shows that parsing went on past the first --set.
  EXPECT_NE(tooltest::ReadText(dir / "p.ini").find("FORCE=41"), std::string::npos);
}

} // namespace
