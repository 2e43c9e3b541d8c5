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
  // The word goes into the command bare, so its own quoting is all that protects it. If it fell
  // apart, printf would reuse %s for each piece and join them without a gap: "with space" would
  // come back as "withspace" and fail the comparison.
  const ProgramRun run = RunProgram({"bash", "-c", "printf %s " + word});
  // These are EXPECT checks because gtest's ASSERT macros return without a value and so cannot be
  // used in a function that returns a string.
  EXPECT_TRUE(run.Started) << run.Why;
  EXPECT_EQ(run.Status, 0) << word << ": " << run.Err;
  return run.Out;
}

TEST(FarmScript, ShellWordsStandForTheirBytesExactly) {
  std::string everyByte;
  // Starts at 1 because a program argument ends at its first zero byte and cannot carry one. The
  // counter is an int, so it can reach 256 and end the loop.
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
    // Texts such as "line\nbreak" must come back with their break although the word itself has
    // none, so plain single quotes around the raw bytes would not pass.
    EXPECT_EQ(word.find('\n'), std::string::npos) << "a line break in the word of " << text;
    EXPECT_EQ(word.find('\r'), std::string::npos);
    EXPECT_EQ(AsBashReadsIt(word), text) << "word: " << word;
  }
}

// A folder name that breaks any script that pastes it in unquoted.
const std::string HostileName = "it's \"a\" $(touch PWNED) `x` \\ ; *\nline";

TEST(FarmScript, DryRunScriptRunByHandAsEachTaskGivesTheFramesOfOneRun) {
  ScratchDir dir;
  // The name holds no slash, so it is one folder. Inputs and output both lie under it, so the
  // script has to carry it in each path it uses.
  const fs::path hostile = dir.Path / HostileName;
  const std::vector<std::string> inputs = CopySequence(hostile / "in");
  const std::string out = (hostile / "out").string();
  const std::vector<std::string> options = {
      "--preset", std::string(SOLVANE_EXAMPLES) + "/raytraced.light",
      "--stroke", std::string(SOLVANE_EXAMPLES) + "/sequence/stroke.txt",
      "--set",    "POSITIONSOURCE=1",
      "--quiet"};

  // The reference: the same options and inputs rendered by one plain run into a folder with a
  // harmless name.
  ToolRun one = RunTool(
      dir, Join(Join({"render", "-o", dir / "one/", "--prefs", dir / "p.ini"}, options), inputs));
  ASSERT_EQ(one.Status, 0) << one.Err;

  ToolRun dry = RunTool(
      dir, Join(Join({"farm", "slurm", "-o", out, "--chunks", "3", "--dry-run"}, options), inputs));
  ASSERT_EQ(dry.Status, 0) << dry.Err;
  // The summary goes to stderr, leaving stdout to the script alone; the test saves stdout as
  // job.sh just below.
  EXPECT_NE(dry.Err.find("3 tasks, 8 frames"), std::string::npos) << dry.Err;
  EXPECT_FALSE(fs::exists(out)) << "a dry run writes nothing";
  const std::string script = dir / "job.sh";
  WriteText(script, dry.Out);

  // bash -n parses the script without running it, so a quoting mistake shows up here as a syntax
  // error before any task starts.
  const ProgramRun syntax = RunProgram({"bash", "-n", script});
  ASSERT_EQ(syntax.Status, 0) << syntax.Err;
  for (const char *task : {"0", "1", "2"}) {
    // env supplies the variables Slurm would set for an array task. The job and task numbers also
    // name the log: job 7, task 2 writes 7_2.log.
    const ProgramRun run =
        RunProgram({"env", std::string("SLURM_ARRAY_TASK_ID=") + task, "SLURM_ARRAY_JOB_ID=7",
                    "SLURM_CPUS_PER_TASK=2", "bash", script});
    EXPECT_EQ(run.Status, 0) << "task " << task << ": " << run.Err
                             << ReadText(out + "/.solvane-farm/logs/7_" + task + ".log");
  }
  // Compared byte for byte, so a task must light a frame by its place among all eight, not by its
  // place in the task's own share.
  for (int i = 0; i < 8; ++i) {
    const std::string name = "frame0" + std::to_string(i) + ".png";
    EXPECT_EQ(ReadText(out + "/" + name), ReadText(dir / ("one/" + name))) << name;
  }
  EXPECT_TRUE(fs::exists(out + "/.solvane-farm/logs/7_2.log"));
  // PWNED is the file that the folder name's $(touch PWNED) would create if a shell ever expanded
  // it. The name is relative, so the test looks in each folder where such a command may have run.
  EXPECT_FALSE(fs::exists(dir / "PWNED"));
  EXPECT_FALSE(fs::exists(hostile / "PWNED"));
  EXPECT_FALSE(fs::exists("PWNED"));
  EXPECT_TRUE(TemporaryFiles(out).empty());

  // Run again, as Slurm runs a requeued task, task 1 (frames 2-4) renders
  // only what is missing by then: frame 3 alone, at its place in the whole.
  const ino_t frame2 = Inode(out + "/frame02.png"), frame4 = Inode(out + "/frame04.png");
  fs::remove(out + "/frame03.png");
  // A new job number gives this run its own log, 8_1.log. SLURM_CPUS_PER_TASK is not set this
  // time.
  const ProgramRun requeued =
      RunProgram({"env", "SLURM_ARRAY_TASK_ID=1", "SLURM_ARRAY_JOB_ID=8", "bash", script});
  EXPECT_EQ(requeued.Status, 0) << ReadText(out + "/.solvane-farm/logs/8_1.log");
  // The bytes would be equal even after a second rendering, so the inode is compared instead: a
  // frame written as a new file and moved into place would have another one.
  EXPECT_EQ(Inode(out + "/frame02.png"), frame2);
  EXPECT_EQ(Inode(out + "/frame04.png"), frame4);
  EXPECT_EQ(ReadText(out + "/frame03.png"), ReadText(dir / "one/frame03.png"));
  EXPECT_NE(ReadText(out + "/.solvane-farm/logs/8_1.log").find("frames 3-3,"), std::string::npos);

  // A task number the job does not have fails and renders nothing.
  const ProgramRun stray =
      RunProgram({"env", "SLURM_ARRAY_TASK_ID=3", "SLURM_ARRAY_JOB_ID=7", "bash", script});
  // The job has tasks 0 to 2, so 3 is the first number past its end.
  EXPECT_EQ(stray.Status, 2);
}

TEST(FarmScript, OnlyTheMissingFramesArePlannedUnlessForced) {
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  const std::vector<std::string> farm = {"farm", "slurm", "-o",        dir / "out", "--chunks",
                                         "4",    "--set", "LIGHTEN=1", "--dry-run"};
  fs::create_directories(dir.Path / "out");
  // Copies of the inputs serve as finished frames: they are whole PNGs of the right size, and the
  // plan does not notice that they were never lit. Frames 4 and 5 stay missing.
  for (int i : {0, 1, 2, 3, 6, 7})
    fs::copy_file(inputs[size_t(i)], dir.Path / "out" / fs::path(inputs[size_t(i)]).filename());

  ToolRun missing = RunTool(dir, Join(farm, inputs));
  ASSERT_EQ(missing.Status, 0) << missing.Err;
  // Four chunks are asked for, but two missing frames make only two tasks, one frame each.
  EXPECT_NE(missing.Err.find("2 tasks, 2 frames"), std::string::npos) << missing.Err;
  // These are the arms of the script's case statement: the task number picks the runs of frames,
  // written first-last with both ends included.
  EXPECT_NE(missing.Out.find("0) runs=(4-4) ;;\n1) runs=(5-5) ;;\n"), std::string::npos)
      << missing.Out;

  ToolRun forced = RunTool(dir, Join(Join(farm, {"--force"}), inputs));
  ASSERT_EQ(forced.Status, 0) << forced.Err;
  EXPECT_NE(forced.Err.find("4 tasks, 8 frames"), std::string::npos) << forced.Err;

  // Frames 0 to 3 are all there already, so nothing is left to plan. That is a success with status
  // 0, not an error.
  ToolRun range = RunTool(dir, Join(Join(farm, {"--frames", "0-3"}), inputs));
  ASSERT_EQ(range.Status, 0) << range.Err;
  EXPECT_NE(range.Out.find("nothing submitted"), std::string::npos) << range.Out;
}

// A file under a frame's name is not a frame: one cut short, an empty one
// and a whole PNG of another size are planned again, and the task, which
// looks the same way, renders them over; a frame damaged inside but whole at
// both ends is found with --verify-frames.
TEST(FarmScript, OnlyWholeFramesOfTheSequencesSizeCountAsWritten) {
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  const fs::path out = dir.Path / "out";
  fs::create_directories(out);
  // All eight frames start out whole; the lines below then spoil 1, 3, 5 and 6, each in a
  // different way.
  for (const std::string &input : inputs)
    fs::copy_file(input, out / fs::path(input).filename());
  const std::string whole = ReadText(inputs[1]);
  WriteText((out / FrameName(1)).string(), whole.substr(0, whole.size() / 2));
  WriteText((out / FrameName(3)).string(), "");
  SavePng((out / FrameName(5)).string(), Blank(7, 5));
  std::string damaged = ReadText(inputs[6]);
  // Flipping one bit always changes the byte, while the file's length and both its ends stay as
  // they were. Only a check that reads the inside can tell.
  damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x20);
  WriteText((out / FrameName(6)).string(), damaged);
  const std::vector<std::string> farm = {"farm", "slurm", "-o",        out.string(), "--chunks",
                                         "8",    "--set", "LIGHTEN=1", "--dry-run"};
  const ToolRun cheap = RunTool(dir, Join(farm, inputs));
  ASSERT_EQ(cheap.Status, 0) << cheap.Err;
  // Frames 1, 3 and 5 are found without reading whole files. Frame 6 passes as written here and is
  // added only by --verify-frames below, which makes four.
  EXPECT_NE(cheap.Err.find("3 tasks, 3 frames"), std::string::npos) << cheap.Err;
  EXPECT_NE(cheap.Err.find("3 files in " + out.string() + " are not whole"), std::string::npos)
      << cheap.Err;
  EXPECT_NE(cheap.Out.find("0) runs=(1-1) ;;\n1) runs=(3-3) ;;\n2) runs=(5-5) ;;\n"),
            std::string::npos)
      << cheap.Out;
  const ToolRun full = RunTool(dir, Join(Join(farm, {"--verify-frames"}), inputs));
  ASSERT_EQ(full.Status, 0) << full.Err;
  EXPECT_NE(full.Err.find("4 tasks, 4 frames"), std::string::npos) << full.Err;

  // Each task renders its frame over what is there.
  const std::string script = dir / "job.sh";
  // This is the script planned without --verify-frames, so it has tasks for frames 1, 3 and 5
  // only; frame 6 stays damaged and is not checked afterwards.
  WriteText(script, cheap.Out);
  for (const char *task : {"0", "1", "2"}) {
    const ProgramRun run = RunProgram({"env", std::string("SLURM_ARRAY_TASK_ID=") + task,
                                       "SLURM_ARRAY_JOB_ID=9", "bash", script});
    EXPECT_EQ(run.Status, 0) << ReadText(
        (out / (std::string(".solvane-farm/logs/9_") + task + ".log")).string());
  }
  // The tool's frames have the size of their inputs, so the input's width shows that the 7 by 5
  // image in frame 5 was replaced.
  const int32_t width = LoadPng(inputs[0]).Width;
  for (int i : {1, 3, 5})
    EXPECT_EQ(LoadPng((out / FrameName(i)).string()).Width, width) << i;
}

// Two jobs on one folder: a frame the other one wrote after this task
// looked is left as it is, and the task still ends well.
TEST(FarmScript, AFrameWrittenMeanwhileIsSkippedNotAFailure) {
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  const fs::path out = dir.Path / "out";
  fs::create_directories(out);
  // Frame 2 stands for the other job's work: it is in place before the task runs, yet inside the
  // range 1-3 the task is given.
  fs::copy_file(inputs[2], out / FrameName(2));
  const ino_t before = Inode(out / FrameName(2));
  solvanetool::FarmJob job;
  job.OutputDirectory = out.string();
  job.ThreadsGiven = true;
  job.RenderOptions = {"--set=LIGHTEN=1", "--quiet"};
  // "render" is put first by hand and passed over in the loop, so that it appears once.
  std::vector<std::string> words = {"render"};
  for (const solvanetool::ShellPart &part : solvanetool::TaskCommandLine(job)) {
    // The range has to go in before "--", since what follows that word is read as inputs. The line
    // becomes: render, the options, --frames 1-3, --, then the inputs. Parts that are not literal
    // are dropped, as no shell is there to fill them in.
    if (part.Text == "--") words.insert(words.end(), {"--frames", "1-3"});
    if (part.Literal && part.Text != "render") words.push_back(part.Text);
  }
  words.insert(words.end(), inputs.begin(), inputs.end());
  const ToolRun run = RunTool(dir, words);
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The same inode means the other job's file was left alone, not replaced by an equal one.
  EXPECT_EQ(Inode(out / FrameName(2)), before);
  EXPECT_TRUE(fs::exists(out / FrameName(1)));
  EXPECT_TRUE(fs::exists(out / FrameName(3)));
}

// A task that cannot open its log says so by its status, which the
// submitter explains, rather than running unheard.
TEST(FarmScript, ATaskThatCannotOpenItsLogEndsWithItsOwnStatus) {
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  const fs::path out = dir.Path / "out";
  const ToolRun dry = RunTool(
      dir, Join({"farm", "slurm", "-o", out.string(), "--set", "LIGHTEN=1", "--dry-run"}, inputs));
  ASSERT_EQ(dry.Status, 0) << dry.Err;
  const std::string script = dir / "job.sh";
  WriteText(script, dry.Out);
  // The parent folder is made for real, so that the logs' folder is the only thing the task fails
  // on. A plain file in its place stops even root, which taking away permissions would not.
  fs::create_directories(out / ".solvane-farm");
  WriteText((out / ".solvane-farm/logs").string(), "a file where the logs' folder goes");
  const ProgramRun run =
      RunProgram({"env", "SLURM_ARRAY_TASK_ID=0", "SLURM_ARRAY_JOB_ID=4", "bash", script});
  // The log's failure has a status of its own, distinct from the 2 that a wrong task number gives.
  EXPECT_EQ(run.Status, 74) << run.Err;
  EXPECT_FALSE(fs::exists(out / FrameName(0)));
}

// Without a Slurm: sbatch and scontrol stand-ins on the PATH that run the
// array's tasks at once, one after the other, and answer their states.
// The sbatch one first takes the logs' folder away, as a node that cannot
// reach it would find it.
TEST(FarmScript, ATaskWithoutItsLogIsReportedWithTheReason) {
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  const fs::path out = dir.Path / "out", bin = dir.Path / "bin";
  fs::create_directories(bin);
  const std::string states = dir / "states.txt";
  // The script is sbatch's last argument, and the highest task number is cut out of "--array=0-N";
  // a single task gives 0, and the loop still runs once. Each task adds a line with its state and
  // exit code, such as "JobState=FAILED ExitCode=74:0". The final "echo 77" is the job number the
  // submitter reads, and the same 77 names the log expected below. As the tasks end before sbatch
  // returns, their states are final by the first query.
  WriteText((bin / "sbatch").string(),
            "#!/bin/bash\n"
            "script=${@: -1}\n"
            "array=$(printf '%s\\n' \"$@\" | sed -n 's/^--array=0-//p')\n"
            "rm -rf -- " +
                ShellWord((out / ".solvane-farm/logs").string()) +
                "\n"
                "echo 'not a folder' >" +
                ShellWord((out / ".solvane-farm/logs").string()) +
                "\n"
                ": >" +
                ShellWord(states) +
                "\n"
                "for ((t = 0; t <= array; t++)); do\n"
                "  SLURM_ARRAY_TASK_ID=$t SLURM_ARRAY_JOB_ID=77 bash \"$script\" >/dev/null 2>&1\n"
                "  status=$?\n"
                "  state=COMPLETED; ((status == 0)) || state=FAILED\n"
                "  echo \"JobId=$((100 + t)) ArrayJobId=77 ArrayTaskId=$t JobState=$state "
                "ExitCode=$status:0\" >>" +
                ShellWord(states) +
                "\n"
                "done\n"
                "echo 77\n");
  // Answers whatever it is asked with the whole list of states.
  WriteText((bin / "scontrol").string(), "#!/bin/bash\ncat " + ShellWord(states) + "\n");
  fs::permissions(bin / "sbatch", fs::perms::owner_all);
  fs::permissions(bin / "scontrol", fs::perms::owner_all);
  // Copied into a string at once, because the setenv below may invalidate the pointer getenv
  // returned.
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  const ToolRun run = RunTool(
      dir, Join({"farm", "slurm", "-o", out.string(), "--set", "LIGHTEN=1", "--wait"}, inputs));
  setenv("PATH", path.c_str(), 1);
  // The task's own status becomes the status of the waiting submitter.
  EXPECT_EQ(run.Status, 74) << run.Out << run.Err;
  const std::string log = (out / ".solvane-farm/logs/77_0.log").string();
  EXPECT_NE(run.Err.find("its log " + log + " was never written: the task could not open it (" +
                         (out / ".solvane-farm/logs").string() + " is not a folder)"),
            std::string::npos)
      << run.Err;
}

TEST(FarmScript, RefusesBeforeQueueingWhatEveryTaskWouldRefuse) {
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  // Spoils one input of the sequence; only the first case passes it on.
  WriteText(dir / "in/frame03.png", "not a png");
  struct Case {
    std::vector<std::string> Arguments;
    // Text the error must contain, so that a refusal for some other reason does not count.
    const char *Named;
  };
  // Two sound inputs, so that the remaining cases fail only for the reason they name. With frames
  // 0 and 1 alone, the range 0-2 runs one past the end.
  const std::vector<std::string> good = {inputs[0], inputs[1]};
  // Besides the damaged input, the cases are a name pattern as output, a range past the last
  // frame, zero chunks, no setting at all, a preset that does not exist, and an output folder that
  // is also the inputs' folder.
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
    // A refused job prints no script at all, so there is not even a partial one that could be
    // queued by hand.
    EXPECT_TRUE(run.Out.empty()) << c.Named << ": " << run.Out;
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
}

} // namespace
