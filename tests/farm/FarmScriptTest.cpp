// The batch script without Slurm: every outside text quoted so that bash
// reads back exactly those bytes, and the script of --dry-run, run by hand
// as each task of the array, renders the frames of one whole run, whatever
// the folders' names hold.
#include "FarmTestSupport.h"

#include "tools/farm/FarmProcess.h"
#include "tools/farm/FarmScript.h"

namespace {

using namespace tooltest;
using namespace farmtest;
using solvanetool::ProgramRun;
using solvanetool::RunProgram;
using solvanetool::ShellWord;

// What bash makes of a word: its bytes printed back.
std::string AsBashReadsIt(const std::string &word) {
  // The word is pasted into the command as source text, so bash parses it just as it would in a
  // script. printf with a fixed %s adds no newline and takes a word such as -n as data, where echo
  // could take it as an option.
  const ProgramRun run = RunProgram({"bash", "-c", "printf %s " + word});
  EXPECT_TRUE(run.Started) << run.Why;
  EXPECT_EQ(run.Status, 0) << word << ": " << run.Err;
  return run.Out;
}

TEST(FarmScript, ShellWordsStandForTheirBytesExactly) {
  std::string everyByte;
  // Byte 0 is left out because a program argument ends at its first zero byte.
  for (int byte = 1; byte < 256; ++byte)
    everyByte += char(byte);
  const std::vector<std::string> texts = {"",
                                          "plain",
                                          "with space",
                                          "it's",
                                          "'",
                                          "''",
                                          "\"double\"",
                                          "$HOME",
                                          "${x:-y}",
                                          "$(touch PWNED)",
                                          "`touch PWNED`",
                                          "a\\b\\",
                                          "line\nbreak",
                                          "carriage\r\n",
                                          "tab\there",
                                          "-n",
                                          "*",
                                          "~",
                                          "a;b|c&d>e<f",
                                          "\x7f\x1b[31m",
                                          "caf\xe9 \xff\xfe",
                                          "!event",
                                          everyByte};
  for (const std::string &text : texts) {
    const std::string word = ShellWord(text);
    // Even a text that holds line breaks must become a word without raw ones, so it has to be
    // written with escapes and stays on one line of the script.
    EXPECT_EQ(word.find('\n'), std::string::npos) << "a line break in the word of " << text;
    EXPECT_EQ(word.find('\r'), std::string::npos);
    EXPECT_EQ(AsBashReadsIt(word), text) << "word: " << word;
  }
}

// A folder name that breaks any script that pastes it in unquoted.
const std::string HostileName = "it's \"a\" $(touch PWNED) `x` \\ ; *\nline";

// Slurm is replaced by setting its array variables by hand. One plain render gives the reference,
// the dry run gives the script, and each task number is then run in turn. With 8 frames in 3
// tasks, the tasks hold frames 0-1, 2-4 and 5-7.
TEST(FarmScript, DryRunScriptRunByHandAsEachTaskGivesTheFramesOfOneRun) {
  ScratchDir dir;
  const fs::path hostile = dir.Path / HostileName;
  const std::vector<std::string> inputs = CopySequence(hostile / "in");
  const std::string out = (hostile / "out").string();
  const std::vector<std::string> options = {
      "--preset", std::string(SOLVANE_EXAMPLES) + "/raytraced.light",
      "--stroke", std::string(SOLVANE_EXAMPLES) + "/sequence/stroke.txt",
      "--set",    "POSITIONSOURCE=1",
      "--quiet"};

  // The reference goes to its own folder with the same options and inputs, so that only the way
  // the frames were divided can make a difference.
  ToolRun one = RunTool(
      dir, Join(Join({"render", "-o", dir / "one/", "--prefs", dir / "p.ini"}, options), inputs));
  ASSERT_EQ(one.Status, 0) << one.Err;

  ToolRun dry = RunTool(
      dir, Join(Join({"farm", "slurm", "-o", out, "--chunks", "3", "--dry-run"}, options), inputs));
  ASSERT_EQ(dry.Status, 0) << dry.Err;
  EXPECT_NE(dry.Err.find("3 tasks, 8 frames"), std::string::npos) << dry.Err;
  // The script comes on standard output and the summary on standard error, so the output folder
  // must not exist until a task runs.
  EXPECT_FALSE(fs::exists(out)) << "a dry run writes nothing";
  const std::string script = dir / "job.sh";
  WriteText(script, dry.Out);

  // bash -n only parses, which tells a quoting mistake apart from a failure while rendering.
  const ProgramRun syntax = RunProgram({"bash", "-n", script});
  ASSERT_EQ(syntax.Status, 0) << syntax.Err;
  for (const char *task : {"0", "1", "2"}) {
    const ProgramRun run =
        RunProgram({"env", std::string("SLURM_ARRAY_TASK_ID=") + task, "SLURM_ARRAY_JOB_ID=7",
                    "SLURM_CPUS_PER_TASK=2", "bash", script});
    EXPECT_EQ(run.Status, 0) << "task " << task << ": " << run.Err
                             << ReadText(out + "/.solvane-farm/logs/7_" + task + ".log");
  }
  // Files are compared byte for byte, so a frame rendered with another frame's place along the
  // stroke would show.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "frame0" + std::to_string(i) + ".png";
    EXPECT_EQ(ReadText(out + "/" + name), ReadText(dir / ("one/" + name))) << name;
  }
  EXPECT_TRUE(fs::exists(out + "/.solvane-farm/logs/7_2.log"));
  // A folder name expanded by the shell would run its touch command and leave this file in
  // whatever directory was current, hence the three places.
  EXPECT_FALSE(fs::exists(dir / "PWNED"));
  EXPECT_FALSE(fs::exists(hostile / "PWNED"));
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_TRUE(TemporaryFiles(out).empty());

  // Run again, as Slurm runs a requeued task, task 1 (frames 2-4) renders
  // only what is missing by then: frame 3 alone, at its place in the whole.
  const ino_t frame2 = Inode(out + "/frame02.png"), frame4 = Inode(out + "/frame04.png");
  fs::remove(out + "/frame03.png");
  const ProgramRun requeued =
      RunProgram({"env", "SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_JOB_ID=8", "bash", script});
  // A new job number gives this run a log of its own. SLURM_CPUS_PER_TASK is not set by this
  // command, unlike in the loop above.
  EXPECT_EQ(requeued.Status, 0) << ReadText(out + "/.solvane-farm/logs/8_1.log");
  // A frame written again is renamed into place and gets a new inode, so an equal inode shows that
  // the file was left alone, which equal bytes would not.
  EXPECT_EQ(Inode(out + "/frame02.png"), frame2);
  EXPECT_EQ(Inode(out + "/frame04.png"), frame4);
  // Rendered alone, frame 3 still has to take its light from position 3 of the stroke, not from
  // the start.
  EXPECT_EQ(ReadText(out + "/frame03.png"), ReadText(dir / "one/frame03.png"));
  EXPECT_NE(ReadText(out + "/.solvane-farm/logs/8_1.log").find("frames 3-3,"), std::string::npos);

  // A task number the job does not have fails and renders nothing.
  const ProgramRun stray =
      RunProgram({"env", "SLURM_ARRAY_TASK_ID=3", "SLURM_ARRAY_JOB_ID=7", "bash", script});
  EXPECT_EQ(stray.Status, 2);
}

TEST(FarmScript, OnlyTheMissingFramesArePlannedUnlessForced) {
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  const std::vector<std::string> farm = {"farm", "slurm", "-o",        dir / "out", "--chunks",
                                         "4",    "--set", "LIGHTEN=1", "--dry-run"};
  fs::create_directories(dir.Path / "out");
  // Copies of the inputs serve as finished frames, since being present under the output name is
  // enough to count as done. Frames 4 and 5 remain missing.
  for (int i : {0, 1, 2, 3, 6, 7})
    fs::copy_file(inputs[size_t(i)], dir.Path / "out" / fs::path(inputs[size_t(i)]).filename());

  // Four chunks are asked for, but two missing frames fill only two tasks.
  ToolRun missing = RunTool(dir, Join(farm, inputs));
  ASSERT_EQ(missing.Status, 0) << missing.Err;
  EXPECT_NE(missing.Err.find("2 tasks, 2 frames"), std::string::npos) << missing.Err;
  // The runs keep the frames' numbers in the full sequence, 4 and 5, instead of counting the
  // missing ones from 0.
  EXPECT_NE(missing.Out.find("0) runs=(4-4) ;;\n1) runs=(5-5) ;;\n"), std::string::npos)
      << missing.Out;

  ToolRun forced = RunTool(dir, Join(Join(farm, {"--force"}), inputs));
  ASSERT_EQ(forced.Status, 0) << forced.Err;
  EXPECT_NE(forced.Err.find("4 tasks, 8 frames"), std::string::npos) << forced.Err;

  // Frames 0 to 3 all exist, so nothing is left to do, and that counts as success. The earlier
  // calls were dry runs and did not change the folder.
  ToolRun range = RunTool(dir, Join(Join(farm, {"--frames", "0-3"}), inputs));
  ASSERT_EQ(range.Status, 0) << range.Err;
  EXPECT_NE(range.Out.find("nothing submitted"), std::string::npos) << range.Out;
}

// Each case has one fault, and the error has to mention the text in Named, so that a refusal for
// some other reason does not pass.
TEST(FarmScript, RefusesBeforeQueueingWhatEveryTaskWouldRefuse) {
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  // Only the first case passes this broken file on; the others use the two intact frames in good.
  WriteText(dir / "in/frame03.png", "not a png");
  struct Case {
    std::vector<std::string> Arguments;
    const char *Named;
  };
  // Two inputs have the numbers 0 and 1, which puts the range 0-2 in the --frames case one past
  // the end.
  const std::vector<std::string> good = {inputs[0], inputs[1]};
  const Case cases[] = {
      {Join({"-o", dir / "out", "--set", "LIGHTEN=1"}, inputs), "frame03.png"},
      {Join({"-o", dir / "out/f%02d.png", "--set", "LIGHTEN=1"}, good), "-o"},
      {Join({"-o", dir / "out", "--set", "LIGHTEN=1", "--frames", "0-2"}, good), "--frames"},
      {Join({"-o", dir / "out", "--set", "LIGHTEN=1", "--chunks", "0"}, good), "--chunks"},
      {Join({"-o", dir / "out"}, good), "nothing to render"},
      {Join({"-o", dir / "out", "--set", "LIGHTEN=1", "--preset", dir / "none.light"}, good),
       "none.light"},
      {Join({"-o", dir / "in", "--set", "LIGHTEN=1"}, good), "overwritten"},
  };
  for (const Case &c : cases) {
    ToolRun run = RunTool(dir, Join({"farm", "slurm", "--dry-run"}, c.Arguments));
    EXPECT_EQ(run.Status, 2) << c.Named;
    EXPECT_NE(run.Err.find(c.Named), std::string::npos) << run.Err;
    // Standard output is where a dry run puts its script, so a refusal must not leave even part of
    // one there.
    EXPECT_TRUE(run.Out.empty()) << c.Named << ": " << run.Out;
  }
  // Checked after all the cases, this shows that no refusal created the output folder on its way.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

} // namespace
