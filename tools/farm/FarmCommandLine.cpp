// The farm's options and the render options it passes on (see the header).
#include "tools/farm/FarmCommandLine.h"

#include <CLI/CLI.hpp>

#include <set>

namespace solvanetool {

// Builds the "farm slurm" subcommand, with its options bound directly to the fields of farm, which
// must therefore outlive the parse. Once the command line is parsed, CollectRenderOptions walks
// the same subcommand and turns the render options given into words for the tasks. An option added
// here that the tasks must not receive also needs its name in that function's notPassed set.
CLI::App *AddFarmSlurmCommand(CLI::App &app, FarmOptions &farm,
                              const std::function<void(CLI::App &)> &addRenderOptions) {
  CLI::App *group = app.add_subcommand("farm", "Render a sequence on a compute farm");
  group->require_subcommand(1);
  CLI::App *slurm = group->add_subcommand(
      "slurm", "Submit a sequence to Slurm as one job array, each task rendering a chunk");
  auto *chunks = slurm->add_option("--chunks", farm.Chunks, "N: split the frames into N tasks");
  slurm
      ->add_option("--frames-per-task", farm.FramesPerTask,
                   "K: tasks of at most K frames (default " + std::to_string(DefaultFramesPerTask) +
                       ")")
      ->excludes(chunks);
  slurm->add_option("--partition", farm.Partition, "The Slurm partition to submit to");
  // Each --sbatch-arg takes exactly one value, so the word after it is not swallowed; repeated
  // ones are all kept.
  slurm
      ->add_option("--sbatch-arg", farm.SbatchArguments,
                   "ARG: one more argument for sbatch, as it is (--sbatch-arg=--time=30)")
      ->allow_extra_args(false)
      ->take_all();
  slurm->add_flag("--wait", farm.Wait, "Wait for the array; exit with its status");
  slurm->add_flag("--dry-run", farm.DryRun, "Print the batch script instead of submitting it");
  slurm->add_flag("--force", farm.Force, "Render every frame, not only those not yet written");
  slurm->add_flag("--verify-frames", farm.VerifyFrames,
                  "Count a frame in the output folder as written only once it decodes whole "
                  "(default: its header names the frames' size and it ends as a PNG ends)");
  addRenderOptions(*slurm);
  // Reworded only after addRenderOptions, since the options must exist by then; a name it did not
  // register is skipped.
  const std::pair<const char *, const char *> farmHelp[] = {
      {"--output", "The output folder: each frame is written under its input's file name"},
      {"--frames", "FIRST-LAST: farm only these frames (from 0) of the sequence"},
      {"--prefs", "Each task starts from a copy of this preference store (default: the "
                  "plug-in's defaults)"},
      {"--threads", "Processors each task renders on (default: those Slurm gave the task)"}};
  for (const auto &[name, help] : farmHelp)
    if (CLI::Option *option = slurm->get_option_no_throw(name)) option->description(help);
  return slurm;
}

// Call after parsing: it relies on the counts and results that parsing leaves in each option.
void CollectRenderOptions(const CLI::App &slurm, FarmOptions &farm) {
  // Set per task or taken by the farm itself.
  static const std::set<std::string> notPassed = {
      "chunks",  "frames-per-task", "partition",    "sbatch-arg", "wait",
      "dry-run", "force",           "help",         "output",     "frames",
      "prefs",   "skip-existing",   "verify-frames"};
  farm.RenderOptions.clear();
  for (const CLI::Option *option : slurm.get_options()) {
    // Positionals travel separately, as the job's inputs. An option with only a short name is
    // dropped here too.
    if (option->get_positional() || option->count() == 0 || option->get_lnames().empty()) continue;
    const std::string &name = option->get_lnames().front();
    // Must precede the notPassed test, which skips "prefs": tasks get a snapshot, not this path.
    if (name == "prefs") farm.PreferencesGiven = true;
    if (notPassed.count(name) != 0) continue;
    // A minimum of zero values marks a flag.
    if (option->get_expected_min() == 0) {
      // A flag given as --quiet=false or --stats=0 is off: the tasks get it
      // only when it is on.
      if (option->as<bool>()) farm.RenderOptions.push_back("--" + name);
      continue;
    }
    // One word per value: --light given with a and b becomes --light=a --light=b. The equals sign
    // keeps a value that starts with a dash attached to its option.
    for (const std::string &value : option->results())
      farm.RenderOptions.push_back("--" + name + "=" + value);
  }
}

} // namespace solvanetool
