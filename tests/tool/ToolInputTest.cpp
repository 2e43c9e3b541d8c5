// Bad input to solvane: each case must be refused with exit status 2, one
// line on stderr naming the file or option at fault, and no output file.
#include "ToolTestSupport.h"

#include <zlib.h>

namespace {

using namespace tooltest;

// Gives the render command broken pictures, bad option values and malformed side files, and checks
// how it gives up. The fixture writes the files into a scratch folder, several of them by damaging
// the bytes of one good PNG. The main test fills the folder into each case's arguments, adds an
// output, a setting and a store, and checks the status, the error lines and the files left behind.
// The other tests cover the preference store across runs, frames kept before a failure, and a run
// with no light on.
struct BadCase {
  const char *Name;
  std::vector<std::string> Args; // "{d}" stands for the scratch folder
  const char *Mentions;          // the line must contain this ("{d}" as above)
};

std::string Expand(const std::string &text, const ScratchDir &dir) {
  std::string out = text;
  for (size_t at; (at = out.find("{d}")) != std::string::npos;)
    out.replace(at, 3, dir.Path.string());
  return out;
}

class BadInput : public ::testing::Test {
protected:
  // gtest makes a new fixture and calls this for each test. The reads and writes are asserted
  // because a picture that was not made would turn its case into one of missing input.
  void SetUp() override {
    SavePng(Dir / "a.png", Sprite(40, 30, 20, 15));
    SavePng(Dir / "b.png", Sprite(40, 30, 22, 15));
    SavePng(Dir / "wide.png", Sprite(41, 30, 20, 15));
    WriteText(Dir / "text.png", "this is not a picture\n");
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(hostkit::ReadWholeFile(Dir / "a.png", good, error));
    // Half the bytes still hold the signature and header, so this must fail as corrupt, unlike
    // text.png, which must fail as not a PNG at all.
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
    ASSERT_TRUE(hostkit::WriteFileAtomically(Dir / "cut.png", cut, error));
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x10; // inside the image data: its CRC fails
    ASSERT_TRUE(hostkit::WriteFileAtomically(Dir / "crc.png", flipped, error));
    // IHDR follows the 8-byte signature: length at offset 8, type at 12, width at 16, height at
    // 20, numbers high byte first. Only the width changes, so the header claims 40000x30 while the
    // data is still that of a 40x30 picture.
    std::vector<uint8_t> huge = good;
    huge[16] = 0; // width 40000: 0x00009C40
    huge[17] = 0;
    huge[18] = 0x9C;
    huge[19] = 0x40;
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12.
    // With the old CRC the file would be a damaged one, and the size limit would not be what is
    // tested.
    const uLong crc = crc32(0L, huge.data() + 12, 17);
    // PNG stores the CRC high byte first: k = 0 puts the top 8 bits at offset 29, k = 3 the lowest
    // 8 at offset 32.
    for (int k = 0; k < 4; ++k)
      huge[size_t(29 + k)] = uint8_t(crc >> (24 - 8 * k));
    ASSERT_TRUE(hostkit::WriteFileAtomically(Dir / "huge.png", huge, error));
    // The same size as huge.png, so a sequence of the two cannot be refused for differing frame
    // sizes.
    ASSERT_TRUE(hostkit::WriteFileAtomically(Dir / "huge2.png", huge, error));
    WriteText(Dir / "range.txt", "255 255 255 255\n1 2 3\n");
    WriteText(Dir / "stroke.txt", "10 ten\n");
    WriteText(Dir / "preset.ini", "[Solvane]\nFORCE=3\n");
    fs::create_directories(Dir / "folder.png");
  }
  ScratchDir Dir;
};

TEST_F(BadInput, IsRefusedWithOneLineAndNoOutput) {
  // Added to every case to switch one light on. Without it a run is refused for having nothing to
  // render, as the last test shows, and the case's own fault might not be what was reported.
  const std::vector<std::string> lit = {"--set", "LIGHTEN=1"};
  const BadCase cases[] = {
      {"missing input", {"{d}/none.png"}, "{d}/none.png"},
      {"not a PNG", {"{d}/text.png"}, "{d}/text.png: not a PNG file"},
      {"truncated PNG", {"{d}/cut.png"}, "{d}/cut.png: corrupt"},
      {"damaged PNG", {"{d}/crc.png"}, "{d}/crc.png: corrupt"},
      {"image too large", {"{d}/huge.png"}, "{d}/huge.png: 40000x30 is too large for the host"},
      {"directory as input", {"{d}/folder.png"}, "{d}/folder.png: is a directory"},
      {"sequence of images too large",
       {"{d}/huge.png", "{d}/huge2.png", "-o", "{d}/seq/"},
       "{d}/huge.png"},
      {"damaged first frame of a sequence",
       {"{d}/crc.png", "{d}/a.png", "-o", "{d}/seq/", "--quiet"},
       "{d}/crc.png: corrupt"},
      {"frames of two sizes",
       {"{d}/a.png", "{d}/wide.png", "-o", "{d}/seq/"},
       "{d}/wide.png: 41x30"},
      {"unknown key", {"{d}/a.png", "--set", "BRIGHTNESS=3"}, "unknown key BRIGHTNESS"},
      {"value not a number", {"{d}/a.png", "--set", "force=strong"}, "force=strong"},
      {"real where an integer goes", {"{d}/a.png", "--set", "FALLOFF=2.5"}, "FALLOFF=2.5"},
      {"no value", {"{d}/a.png", "--set", "FORCE"}, "--set FORCE"},
      {"popup value it lacks", {"{d}/a.png", "--set", "RENDERMODE=2"}, "RENDERMODE=2"},
      {"stroke source without stroke",
       {"{d}/a.png", "--set", "POSITIONSOURCE=1"},
       "No stroke recorded"},
      {"stroke source without stroke, sequence",
       {"{d}/a.png", "{d}/b.png", "-o", "{d}/seq/", "--set", "POSITIONSOURCE=1"},
       "No stroke recorded"},
      {"unwritable output",
       {"{d}/a.png", "-o", "{d}/no/such/folder/out.png"},
       "{d}/no/such/folder/out.png: cannot write (the folder {d}/no/such/folder does not exist)"},
      {"sequence into one file", {"{d}/a.png", "{d}/b.png", "-o", "{d}/one.png"}, "-o {d}/one.png"},
      {"pattern without a number",
       {"{d}/a.png", "{d}/b.png", "-o", "{d}/f%s.png"},
       "-o {d}/f%s.png"},
      {"channels", {"{d}/a.png", "--channels", "RGBX"}, "--channels RGBX"},
      {"alpha", {"{d}/a.png", "--alpha", "linear"}, "--alpha linear"},
      {"light", {"{d}/a.png", "--light", "12"}, "--light 12"},
      {"light at infinity", {"{d}/a.png", "--light", "inf,3"}, "--light inf,3"},
      {"light not a number", {"{d}/a.png", "--light", "4,nan"}, "--light 4,nan"},
      {"infinite density", {"{d}/a.png", "--set", "MULTIPLIER=inf"}, "MULTIPLIER=inf"},
      {"gradient", {"{d}/a.png", "--gradient", "#FFFFF,#00000000"}, "--gradient"},
      {"range file", {"{d}/a.png", "--range", "{d}/range.txt"}, "{d}/range.txt:2"},
      {"stroke file", {"{d}/a.png", "--stroke", "{d}/stroke.txt"}, "{d}/stroke.txt:1"},
      {"missing stroke file",
       {"{d}/a.png", "--stroke", "{d}/none.txt"},
       "{d}/none.txt: cannot read the stroke (No such file or directory)"},
      {"stroke file a folder",
       {"{d}/a.png", "--stroke", "{d}"},
       "{d}: cannot read the stroke (it is a directory)"},
      {"missing range file",
       {"{d}/a.png", "--range", "{d}/none.txt"},
       "{d}/none.txt: cannot read the colour range (No such file or directory)"},
      {"frames past the end",
       {"{d}/a.png", "{d}/b.png", "-o", "{d}/seq/", "--frames", "1-2"},
       "--frames 1-2"},
      {"frames backwards", {"{d}/a.png", "--frames", "3-1"}, "--frames 3-1"},
      {"threads", {"{d}/a.png", "--threads", "0x"}, "--threads"},
      {"threads below zero", {"{d}/a.png", "--threads", "-1"}, "or 0 for all processors"},
      {"host version", {"{d}/a.png", "--host-version", "five"}, "--host-version five"},
      {"language", {"{d}/a.png", "--lang", "de"}, "--lang de"},
      {"png level too high", {"{d}/a.png", "--png-level", "10"}, "--png-level 10"},
      {"png level not a number", {"{d}/a.png", "--png-level", "fast"}, "--png-level"},
      {"missing preset", {"{d}/a.png", "--preset", "{d}/none.light"}, "{d}/none.light"},
      {"preset without .light", {"{d}/a.png", "--preset", "{d}/preset.ini"}, "{d}/preset.ini"},
  };
  for (const BadCase &bad : cases) {
    std::vector<std::string> args = {"render"};
    for (const std::string &arg : bad.Args)
      args.push_back(Expand(arg, Dir));
    // A case without -o gets out.png, which the check below looks for; a case with its own keeps
    // it. The "no value" case thus becomes: render {d}/a.png --set FORCE -o {d}/out.png --set
    // LIGHTEN=1 --prefs {d}/prefs.ini.
    const bool namesOutput = std::find(args.begin(), args.end(), "-o") != args.end();
    if (!namesOutput) args.insert(args.end(), {"-o", Dir / "out.png"});
    args.insert(args.end(), lit.begin(), lit.end());
    args.insert(args.end(), {"--prefs", Dir / "prefs.ini"});
    const ToolRun run = RunTool(Dir, args);
    EXPECT_EQ(run.Status, 2) << bad.Name << "\n" << run.Err;
    const std::vector<std::string> lines = run.ErrLines();
    // Fatal because the next check reads lines[0]. It ends the whole test, so later cases do not
    // run, while a failed EXPECT lets the loop go on.
    ASSERT_EQ(lines.size(), 1u) << bad.Name << "\n" << run.Err;
    EXPECT_NE(lines[0].find(Expand(bad.Mentions, Dir)), std::string::npos) << bad.Name << "\n"
                                                                           << lines[0];
    EXPECT_FALSE(fs::exists(Dir / "out.png")) << bad.Name;
    EXPECT_FALSE(fs::exists(Dir / "one.png")) << bad.Name;
    // The sequence folder may have been created before the fault was found, but it must hold no
    // frame. All cases share one scratch folder, so a file left by one also fails those after it:
    // look at the first name reported.
    EXPECT_TRUE(!fs::exists(Dir / "seq") || fs::is_empty(Dir / "seq")) << bad.Name;
    EXPECT_TRUE(TemporaryFiles(Dir.Path).empty()) << bad.Name;
  }
}

// Compares the store's text after a good run with its text after two refused ones, which fail on a
// setting and on a picture. Both ask for FORCE=80, so anything saved before the refusal would
// show.
TEST_F(BadInput, RefusedRunLeavesThePreferenceStoreAsItWas) {
  const std::string prefs = Dir / "prefs.ini";
  ToolRun first = RunTool(Dir, {"render", Dir / "a.png", "-o", Dir / "ok.png", "--set", "LIGHTEN=1",
                                "--set", "FORCE=33", "--prefs", prefs});
  ASSERT_EQ(first.Status, 0) << first.Err;
  const std::string before = ReadText(prefs);
  // Proves that a good run does write its settings; otherwise the comparisons below would hold for
  // a store that is never written.
  ASSERT_NE(before.find("FORCE=33"), std::string::npos) << before;
  ToolRun refused = RunTool(Dir, {"render", Dir / "a.png", "-o", Dir / "out.png", "--set",
                                  "FORCE=80", "--set", "RENDERMODE=7", "--prefs", prefs});
  EXPECT_EQ(refused.Status, 2);
  EXPECT_EQ(ReadText(prefs), before);
  // A sequence whose first frame turns out damaged once the plug-in is open.
  ToolRun damaged = RunTool(Dir, {"render", Dir / "crc.png", Dir / "a.png", "-o", Dir / "seq/",
                                  "--set", "FORCE=80", "--prefs", prefs});
  EXPECT_EQ(damaged.Status, 2) << damaged.Err;
  EXPECT_EQ(ReadText(prefs), before);
}

// A damaged frame met after good ones ends the run there; the frames before
// it are whole and kept, and said, so that a rerun need not make them again.
TEST_F(BadInput, ADamagedFrameAfterGoodOnesKeepsThoseAndSaysWhich) {
  const ToolRun run = RunTool(Dir, {"render", Dir / "a.png", Dir / "crc.png", Dir / "b.png", "-o",
                                    Dir / "seq/", "--quiet", "--set", "LIGHTEN=1"});
  EXPECT_EQ(run.Status, 3) << run.Err;
  const std::vector<std::string> lines = run.ErrLines();
  // One line for the fault and one for what was kept, both printed despite --quiet. Frames count
  // from 0, so a.png alone is "frames 0".
  ASSERT_EQ(lines.size(), 2u) << run.Err;
  EXPECT_NE(lines[0].find(Dir / "crc.png: corrupt"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("kept the 1 of 3 frames written before that (frames 0)"),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(LoadPng(Dir / "seq/a.png").Width, 40);
  EXPECT_FALSE(fs::exists(Dir / "seq/crc.png"));
  EXPECT_FALSE(fs::exists(Dir / "seq/b.png"));
  EXPECT_TRUE(TemporaryFiles(Dir.Path).empty());
}

// The picture is good, but no --set is given and the store does not exist yet, so no light is on.
// That is refused like bad input.
TEST_F(BadInput, NothingToRenderIsRefused) {
  const ToolRun run =
      RunTool(Dir, {"render", Dir / "a.png", "-o", Dir / "out.png", "--prefs", Dir / "prefs.ini"});
  EXPECT_EQ(run.Status, 2);
  ASSERT_EQ(run.ErrLines().size(), 1u) << run.Err;
  EXPECT_NE(run.Err.find("Apply"), std::string::npos) << run.Err;
  EXPECT_FALSE(fs::exists(Dir / "out.png"));
}

} // namespace
