// The render options given to "farm slurm" reach each task's render command
// line unchanged: the farm's options parsed, the task's command line built
// from them parsed again as "render", and the two compared.
#include "ToolTestSupport.h"

#include "tools/ToolOptions.h"
#include "tools/farm/FarmScript.h"

namespace {

using namespace tooltest;
using solvanetool::ToolOptions;

// Runs the real parser on words given without the program's name, which is put first because
// argv[0] is not read as an argument. The words come by value so that they can be changed and give
// the writable pointers argv needs. The tests below expect -1 for a line that parses and
// ExitBadInput for one that is refused.
int Parse(std::vector<std::string> words, ToolOptions &options) {
  words.insert(words.begin(), "solvane");
  std::vector<char *> argv;
  // The pointers are taken only after the insert above, which may move the strings and would leave
  // earlier pointers dangling.
  for (std::string &word : words)
    argv.push_back(word.data());
  return solvanetool::ParseCommandLine(int(argv.size()), argv.data(), options);
}

TEST(FarmCommandLine, EveryRenderOptionReachesTheTaskAsGiven) {
  ScratchDir dir;
  WriteText(dir / "stroke.txt", "4 20\n40 8\n");
  ToolOptions farm;
  // clang-format off
  const std::vector<std::string> given = {
      "farm", "slurm", "-o", dir / "out", "--chunks", "3",
      "--set", "LIGHTEN=1", "--set", "falloff=-5", "--light", "-3.5,4",
      "--gradient", "#FF000080,#00FF00FF", "--stroke", dir / "stroke.txt",
      "--channels", "RGBA", "--alpha", "premultiplied", "--host-version", "5.0",
      "--lang", "fr", "--quiet", "--stats", "--plugin", "lib x.so", "--preset", "a=b.light",
      "--frames", "1-1", "--prefs", dir / "p.ini",
      "--sbatch-arg=--time=5", "--sbatch-arg", "--partition=x", "--wait", "--", "b c.png", "-in.png"};
  // clang-format on
  ASSERT_EQ(Parse(given, farm), -1);
  EXPECT_EQ(farm.Which, solvanetool::Command::FarmSlurm);
  EXPECT_EQ(farm.Farm.Chunks, 3);
  EXPECT_TRUE(farm.Farm.Wait);
  EXPECT_FALSE(farm.Farm.DryRun);
  EXPECT_TRUE(farm.Farm.PreferencesGiven);
  EXPECT_FALSE(farm.ThreadsGiven);
  // Both spellings, "--sbatch-arg=--time=5" and the two separate words, must give the bare value.
  // Only the first "=" parts name from value, so "--time=5" keeps its own.
  EXPECT_EQ(farm.Farm.SbatchArguments, (std::vector<std::string>{"--time=5", "--partition=x"}));
  // "-in.png" counts as an input only because it stands after "--".
  EXPECT_EQ(farm.Inputs, (std::vector<std::string>{"b c.png", "-in.png"}));
  // --frames and --prefs are the farm's: each task gets its own.
  for (const std::string &option : farm.Farm.RenderOptions) {
    // rfind with position 0 returns 0 exactly when the option starts with the name, so both
    // "--frames" and "--frames=1-1" would be caught.
    EXPECT_NE(option.rfind("--frames", 0), 0u) << option;
    EXPECT_NE(option.rfind("--prefs", 0), 0u) << option;
    EXPECT_NE(option.rfind("--chunks", 0), 0u) << option;
  }

  solvanetool::FarmJob job;
  job.RenderOptions = farm.Farm.RenderOptions;
  job.OutputDirectory = dir / "out";
  job.ThreadsGiven = true;
  std::vector<std::string> words;
  // Only the literal parts can be parsed here without a shell. The task's frame range is not among
  // them, which is why task.Frames is expected unset at the end.
  for (const solvanetool::ShellPart &part : solvanetool::TaskCommandLine(job))
    if (part.Literal) words.push_back(part.Text);
  words.insert(words.end(), farm.Inputs.begin(), farm.Inputs.end());
  ToolOptions task;
  ASSERT_EQ(Parse(words, task), -1);
  EXPECT_EQ(task.Which, solvanetool::Command::Render);
  EXPECT_EQ(task.Inputs, farm.Inputs);
  // Asserted, not just expected, because the loop indexes both lists by the task's count.
  ASSERT_EQ(task.Settings.size(), farm.Settings.size());
  for (size_t i = 0; i < task.Settings.size(); ++i) {
    EXPECT_EQ(task.Settings[i].Setting, farm.Settings[i].Setting);
    EXPECT_EQ(task.Settings[i].Text, farm.Settings[i].Text);
  }
  EXPECT_EQ(task.Light, farm.Light);
  EXPECT_EQ(task.Range, farm.Range);
  // Equality alone would also hold if both ranges were empty.
  EXPECT_FALSE(task.Range.empty());
  // The stroke file has two lines, "4 20" and "40 8", so two points; the assertion guards the
  // index 1 below.
  ASSERT_EQ(task.Stroke.size(), 2u);
  EXPECT_EQ(task.Stroke[1].X, farm.Stroke[1].X);
  EXPECT_EQ(task.Channels.Text(), farm.Channels.Text());
  EXPECT_EQ(task.Channels.Red, 0);
  EXPECT_EQ(task.Alpha, farm.Alpha);
  EXPECT_EQ(task.HostMajor, 5);
  EXPECT_EQ(task.Language, "fr");
  EXPECT_TRUE(task.Quiet);
  EXPECT_TRUE(task.Stats);
  EXPECT_EQ(task.PluginPath, "lib x.so");
  EXPECT_EQ(task.PresetPath, "a=b.light");
  EXPECT_FALSE(task.Frames);
}

// A flag turned off where it is given reaches no task: the task would
// otherwise take it as on.
TEST(FarmCommandLine, FlagsGivenOffStayOff) {
  // Each set spells "off" both ways, as "false" and as "0", and swaps them between the two flags.
  for (const std::vector<std::string> &flags :
       {std::vector<std::string>{"--quiet=false", "--stats=0"},
        std::vector<std::string>{"--quiet=0", "--stats=false", "--yes=false"}}) {
    ToolOptions farm;
    std::vector<std::string> given = {"farm", "slurm", "-o", "out", "a.png"};
    given.insert(given.end(), flags.begin(), flags.end());
    ASSERT_EQ(Parse(given, farm), -1);
    EXPECT_FALSE(farm.Quiet);
    // The list has to be empty; looping over it names each option that slipped through.
    for (const std::string &option : farm.Farm.RenderOptions)
      ADD_FAILURE() << "passed on: " << option;
  }
  ToolOptions on;
  ASSERT_EQ(Parse({"farm", "slurm", "-o", "out", "a.png", "--quiet=true", "--stats"}, on), -1);
  // "--quiet=true" is passed on in the short form, the same as a flag given bare.
  EXPECT_EQ(on.Farm.RenderOptions, (std::vector<std::string>{"--quiet", "--stats"}));
}

TEST(FarmCommandLine, ChunksAndFramesPerTaskExcludeEachOther) {
  ToolOptions options;
  // The conflict is refused while parsing, so the call returns the exit status in place of -1.
  EXPECT_EQ(
      Parse({"farm", "slurm", "a.png", "-o", "out", "--chunks", "2", "--frames-per-task", "3"},
            options),
      solvanetool::ExitBadInput);
}

} // namespace
