// solvane farm slurm on a real Slurm (the one-machine cluster that
// scripts/test.d/70-farm.sh starts; SLURM_CONF names it): job arrays give
// the frames of one whole run, a failing task is named with its frames and
// leaves no frame of its own, and the same command again renders only the
// missing frames.
#include "FarmTestSupport.h"

#include <map>

namespace {

using namespace tooltest;
using namespace farmtest;

const std::string Examples = SOLVANE_EXAMPLES;

// The light follows the example's stroke, so that every frame differs and
// a frame rendered at the wrong place in the sequence shows.
const std::vector<std::string> Options = {"--preset", Examples + "/raytraced.light",
                                          "--stroke", Examples + "/sequence/stroke.txt",
                                          "--set",    "POSITIONSOURCE=1"};

// The frames of one plain render of the inputs, for comparison.
void RenderOnce(const ScratchDir &dir, const std::vector<std::string> &inputs,
                const std::vector<std::string> &options, const std::string &out) {
  ToolRun run = RunTool(
      dir, Join(Join({"render", "-o", out + "/", "--prefs", dir / "one.ini", "--quiet"}, options),
                inputs));
  ASSERT_EQ(run.Status, 0) << run.Err;
}

void ExpectSameFrames(const fs::path &farm, const std::string &one, int count = 8) {
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(fs::exists(farm / FrameName(i))) << FrameName(i);
    EXPECT_EQ(ReadText((farm / FrameName(i)).string()), ReadText(one + "/" + FrameName(i)))
        << FrameName(i);
  }
}

TEST(FarmSlurm, FourTaskArrayGivesTheFramesOfOneRun) {
  ASSERT_NE(std::getenv("SLURM_CONF"), nullptr);
  ScratchDir dir;
  // Every character a careless script would trip over, in the output folder.
  const fs::path out = dir.Path / "out it's \"q\" $(touch PWNED) `x` \\ ;\nline";
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in put");
  RenderOnce(dir, inputs, Options, dir / "one");

  ToolRun farm = RunTool(
      dir, Join(Join({"farm", "slurm", "-o", out.string(), "--chunks", "4", "--wait"}, Options),
                inputs));
  ASSERT_EQ(farm.Status, 0) << farm.Out << farm.Err;
  EXPECT_NE(farm.Out.find("Submitted job"), std::string::npos) << farm.Out;
  EXPECT_NE(farm.Out.find("4 tasks, 8 frames"), std::string::npos) << farm.Out;
  EXPECT_NE(farm.Out.find("squeue -j"), std::string::npos) << farm.Out;
  ExpectSameFrames(out, dir / "one");
  size_t logs = 0;
  for (const auto &entry : fs::directory_iterator(out / ".solvane-farm" / "logs"))
    logs += entry.path().extension() == ".log" ? 1 : 0;
  EXPECT_EQ(logs, 4u) << "one log per task";
  EXPECT_TRUE(TemporaryFiles(out).empty());
  EXPECT_FALSE(fs::exists(dir / "PWNED"));
  EXPECT_FALSE(fs::exists(fs::path(SOLVANE_TOOL_PATH).parent_path() / "PWNED"));
}

TEST(FarmSlurm, FailedTaskIsNamedWithItsFramesAndTheSameCommandRendersOnlyThose) {
  ASSERT_NE(std::getenv("SLURM_CONF"), nullptr);
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  RenderOnce(dir, inputs, Options, dir / "one");
  // Frame 5 keeps its header, so the farm's checks pass, but is cut short:
  // task 2 (frames 4-5) fails when it decodes it, keeping frame 4, which it
  // wrote whole before.
  const std::string whole = ReadText(inputs[5]);
  WriteText(inputs[5], whole.substr(0, 300));
  const fs::path out = dir.Path / "out";
  const std::vector<std::string> command =
      Join(Join({"farm", "slurm", "-o", out.string(), "--chunks", "4", "--wait"}, Options), inputs);

  ToolRun failed = RunTool(dir, command);
  // The task's status: 3, it failed after writing some of its frames.
  EXPECT_EQ(failed.Status, 3) << failed.Out << failed.Err;
  EXPECT_NE(failed.Err.find("task 2 of job"), std::string::npos) << failed.Err;
  EXPECT_NE(failed.Err.find("(frames 4-5)"), std::string::npos) << failed.Err;
  EXPECT_NE(failed.Err.find("frames not written: 5"), std::string::npos) << failed.Err;
  EXPECT_NE(failed.Err.find("frame05.png"), std::string::npos) << "the task's own reason";
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(fs::exists(out / FrameName(i)), i != 5) << FrameName(i);
  EXPECT_TRUE(TemporaryFiles(out).empty());

  WriteText(inputs[5], whole);
  std::map<int, ino_t> before;
  for (int i : {0, 1, 2, 3, 4, 6, 7})
    before[i] = Inode(out / FrameName(i));
  ToolRun again = RunTool(dir, command);
  ASSERT_EQ(again.Status, 0) << again.Out << again.Err;
  EXPECT_NE(again.Out.find("1 task, 1 frame"), std::string::npos) << again.Out;
  for (const auto &[frame, inode] : before)
    EXPECT_EQ(Inode(out / FrameName(frame)), inode) << FrameName(frame) << " was rendered again";
  ExpectSameFrames(out, dir / "one");

  ToolRun done = RunTool(dir, command);
  EXPECT_EQ(done.Status, 0) << done.Err;
  EXPECT_NE(done.Out.find("nothing submitted"), std::string::npos) << done.Out;

  // --force renders every frame again.
  ToolRun forced = RunTool(dir, Join({command[0], command[1], "--force"},
                                     std::vector<std::string>(command.begin() + 2, command.end())));
  ASSERT_EQ(forced.Status, 0) << forced.Out << forced.Err;
  EXPECT_NE(forced.Out.find("4 tasks, 8 frames"), std::string::npos) << forced.Out;
  for (const auto &[frame, inode] : before)
    EXPECT_NE(Inode(out / FrameName(frame)), inode) << FrameName(frame) << " was not rendered";
  ExpectSameFrames(out, dir / "one");
}

// Files under the frames' names that are not whole frames (planted cut
// short, empty) do not count as done: the farm renders them again.
TEST(FarmSlurm, OnlyWholeFramesCount) {
  ASSERT_NE(std::getenv("SLURM_CONF"), nullptr);
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  RenderOnce(dir, inputs, Options, dir / "one");
  const fs::path out = dir.Path / "out";
  fs::create_directories(out);
  for (int i = 0; i < 8; ++i)
    fs::copy_file(dir / ("one/" + FrameName(i)), out / FrameName(i));
  const std::string whole = ReadText(dir / ("one/" + FrameName(2)));
  WriteText((out / FrameName(2)).string(), whole.substr(0, whole.size() - 20));
  WriteText((out / FrameName(6)).string(), "");
  const std::vector<std::string> command =
      Join(Join({"farm", "slurm", "-o", out.string(), "--chunks", "4", "--wait"}, Options), inputs);
  ToolRun again = RunTool(dir, command);
  ASSERT_EQ(again.Status, 0) << again.Out << again.Err;
  EXPECT_NE(again.Out.find("2 tasks, 2 frames"), std::string::npos) << again.Out;
  ExpectSameFrames(out, dir / "one");
}

TEST(FarmSlurm, TasksStartFromACopyOfTheGivenPreferenceStore) {
  ASSERT_NE(std::getenv("SLURM_CONF"), nullptr);
  ScratchDir dir;
  const std::vector<std::string> inputs = CopySequence(dir.Path / "in");
  // A store holding settings that no option of the farm's command repeats.
  ToolRun made = RunTool(dir, Join({"render", "-o", dir / "first/", "--prefs", dir / "p.ini",
                                    "--quiet", "--set", "LIGHTEN=1", "--set", "DARKEN=1", "--set",
                                    "FALLOFF=50", "--gradient", "#FFE0A0FF,#4060FF00"},
                                   inputs));
  ASSERT_EQ(made.Status, 0) << made.Err;
  const std::string store = ReadText(dir / "p.ini");
  WriteText(dir / "one.ini", store);
  ToolRun one = RunTool(dir, Join({"render", "-o", dir / "one/", "--prefs", dir / "one.ini",
                                   "--quiet", "--gradient", "#FFE0A0FF,#4060FF00"},
                                  inputs));
  ASSERT_EQ(one.Status, 0) << one.Err;

  const fs::path out = dir.Path / "out";
  ToolRun farm = RunTool(dir, Join({"farm", "slurm", "-o", out.string(), "--chunks", "2", "--wait",
                                    "--prefs", dir / "p.ini", "--gradient", "#FFE0A0FF,#4060FF00"},
                                   inputs));
  ASSERT_EQ(farm.Status, 0) << farm.Out << farm.Err;
  ExpectSameFrames(out, dir / "one");
  EXPECT_EQ(ReadText(dir / "p.ini"), store) << "the farm leaves the given store as it was";
}

} // namespace
