// solvane farm slurm: checks the sequence and the options as render would,
// finds the frames not yet in the output folder (all of them with --force),
// splits them into the tasks of one job array, writes the batch script into
// the output folder's hidden farm folder and submits it with sbatch; with
// --wait follows the array to its end and names the frames of failed tasks.
// State: only the locals of RunFarmSlurm.
#include "tools/Commands.h"

#include "hostkit/png/PngFile.h"
#include "tools/Interrupt.h"
#include "tools/OutputFiles.h"
#include "tools/ToolSession.h"
#include "tools/farm/FarmPlan.h"
#include "tools/farm/FarmProcess.h"
#include "tools/farm/FarmScript.h"
#include "tools/farm/SlurmJobs.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace solvanetool {
namespace {

// The folder inside the output folder where the farm keeps its scripts,
// preference snapshots and task logs.
constexpr const char *FarmFolderName = ".solvane-farm";

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r'))
    text.pop_back();
  return text;
}

// Every input a readable PNG, all of one size: what each task would check
// first, checked once before anything is queued.
bool InputsReadable(const std::vector<std::string> &inputs, hostkit::PngHeader &first,
                    std::string &error) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    hostkit::PngHeader header;
    if (!hostkit::ReadPngHeaderFile(inputs[i], header, error)) return false;
    if (i == 0) first = header;
    if (header.Width != first.Width || header.Height != first.Height) {
      error =
          inputs[i] + ": not the size of " + inputs[0] + ": the frames of a sequence have one size";
      return false;
    }
  }
  return true;
}

// Frame i is written to the output folder under its input's file name.
bool OutputNames(const std::vector<std::string> &inputs, const fs::path &folder,
                 std::vector<fs::path> &outputs, std::string &error) {
  std::set<std::string> seen, inputPaths;
  std::error_code code;
  for (const std::string &input : inputs)
    inputPaths.insert(fs::weakly_canonical(input, code).string());
  for (const std::string &input : inputs) {
    outputs.push_back(folder / fs::path(input).filename());
    const std::string canonical = fs::weakly_canonical(outputs.back(), code).string();
    if (!seen.insert(canonical).second) {
      error = "-o " + folder.string() + ": two frames would both be written to " +
              outputs.back().string();
      return false;
    }
    if (inputPaths.count(canonical) != 0) {
      error = "-o " + folder.string() + ": " + input + " would be overwritten";
      return false;
    }
  }
  return true;
}

// A name for this submission's files: UTC time and process id.
std::string SubmissionStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return std::string(text) + "-" + std::to_string(getpid());
}

// The options through the plug-in's panel on the first frame, as a task
// will apply them, with nothing kept: a preset that does not load or a
// panel with nothing to render is refused here rather than in every task.
// With --prefs the check starts from a copy of the store, as the tasks do,
// and the store itself is not touched.
int OptionsApply(const ToolOptions &options) {
  hostkit::RgbaImage decoded;
  std::string error;
  if (!hostkit::ReadPngFile(options.Inputs[0], decoded, error)) return Refuse(error);
  hostkit::HostImage image;
  hostkit::PngToHost(decoded, options.Channels, options.Alpha, image);
  ToolOptions checked = options;
  std::error_code code;
  const bool fromStore =
      options.Farm.PreferencesGiven && fs::is_regular_file(options.PreferencesPath, code);
  if (fromStore) {
    // A copy under a fresh name of its own, made exclusively: the shared
    // temporary folder may hold anything under a name one could guess.
    std::vector<uint8_t> store;
    hostkit::DurableTemporary copy;
    const bool copied =
        hostkit::ReadWholeFile(options.PreferencesPath, store, error) &&
        hostkit::CreateTemporaryBeside(
            (fs::temp_directory_path(code) / "solvane-farm-check.ini").string(), copy) &&
        hostkit::WriteAll(copy.Descriptor, store.data(), store.size()) &&
        hostkit::SyncAndClose(copy);
    if (!copied) {
      hostkit::DiscardTemporary(copy);
      return Refuse("--prefs " + options.PreferencesPath + ": cannot read it (" +
                    (error.empty() ? std::string(std::strerror(errno)) : error) + ")");
    }
    checked.PreferencesPath = copy.Path;
  }
  ToolSession session;
  int status = StartSession(checked, image,
                            fromStore ? PreferenceUse::ReadOnly : PreferenceUse::None, session);
  if (status < 0) status = ApplyOptionsThroughPanel(options, session);
  if (status < 0 && ItemDisabled(session, ItemApply))
    status = Refuse("nothing to render: the panel's Apply button is disabled until one of "
                    "LIGHTEN, DARKEN, DISTANCEFADE or GLOW is set");
  TBUItemInfo pathItem{};
  if (status < 0 && !options.HaveStroke && FindPanelItem(session, 7, pathItem) &&
      pathItem.IntValue != nullptr && *pathItem.IntValue == 1)
    status = Refuse("POSITIONSOURCE=1 needs --stroke: the light follows the recorded stroke");
  EndSession(session, false);
  if (fromStore) fs::remove(checked.PreferencesPath, code);
  return status;
}

std::string Counted(int32_t count, const char *thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string CommandText(const std::vector<std::string> &command) {
  std::string text;
  for (const std::string &word : command)
    text += (text.empty() ? "" : " ") + ShellWord(word);
  return text;
}

// The last line in which the tool said why it stopped, from a task's log.
std::string LastToolLine(const fs::path &log) {
  std::ifstream in(log, std::ios::binary);
  std::string line, last;
  // The reason, not the line after it on what the failed run kept.
  while (std::getline(in, line))
    if (line.rfind("solvane: ", 0) == 0 && line.rfind("solvane: kept the ", 0) != 0)
      last = Trimmed(line);
  return last;
}

// Polls scontrol until every task of the job is in a state it does not
// leave. False when Slurm cannot be asked (error says why) or on Ctrl-C.
bool WaitForTasks(const std::string &jobId, std::map<int32_t, SlurmTaskState> &ended,
                  std::string &error) {
  int failures = 0;
  for (int poll = 0;; ++poll) {
    if (Interrupted()) return false;
    const ProgramRun run = RunProgram({"scontrol", "show", "job", "--oneliner", jobId});
    if (run.Started && run.Status == 0) {
      failures = 0;
      bool done = true;
      for (const SlurmTaskState &record : ParseJobRecords(run.Out)) {
        done = done && IsFinalState(record.State);
        for (int32_t task : record.Tasks)
          ended[task] = record;
      }
      if (done) return true;
    } else if (run.Started && run.Err.find("Invalid job id") != std::string::npos) {
      return true; // already forgotten by the controller: the frames tell the rest
    } else if (++failures >= 30) {
      error = "scontrol show job " + jobId + ": " +
              (run.Started ? Trimmed(run.Err) : "cannot run (" + run.Why + ")");
      return false;
    }
    // Quick at first, for short jobs; then gentle with the controller.
    std::this_thread::sleep_for(std::chrono::milliseconds(poll < 20 ? 500 : 2000));
  }
}

struct FarmPaths {
  fs::path Output, Farm, Logs, Script, Snapshot;
};

// After --wait: which tasks failed and which of their frames are missing.
int ReportArray(const std::string &jobId, const std::vector<FarmTask> &tasks,
                const std::vector<fs::path> &outputs, const FarmPaths &paths,
                const hostkit::PngHeader &size) {
  std::map<int32_t, SlurmTaskState> ended;
  std::string error;
  const bool waited = WaitForTasks(jobId, ended, error);
  if (!waited) {
    if (!error.empty()) return Refuse(error);
    std::fprintf(stderr, "solvane: stopped waiting; job %s goes on (scancel %s stops it)\n",
                 jobId.c_str(), jobId.c_str());
    return ExitStopped;
  }
  int status = 0;
  int32_t missingCount = 0, frameCount = 0;
  std::vector<int32_t> allMissing;
  for (size_t i = 0; i < tasks.size(); ++i) {
    std::vector<int32_t> missing;
    for (const FrameRun &run : tasks[i].Runs)
      for (int32_t frame = run.First; frame <= run.Last; ++frame) {
        ++frameCount;
        if (!hostkit::PngLooksWhole(outputs[size_t(frame)].string(), size.Width, size.Height))
          missing.push_back(frame);
      }
    const auto state = ended.find(int32_t(i));
    const int taskStatus = state != ended.end() ? TaskStatus(state->second) : 0;
    if (taskStatus == 0 && missing.empty()) continue;
    status = std::max(status, taskStatus != 0 ? taskStatus : 1);
    missingCount += int32_t(missing.size());
    allMissing.insert(allMissing.end(), missing.begin(), missing.end());
    const fs::path log = paths.Logs / (jobId + "_" + std::to_string(i) + ".log");
    std::string line = "task " + std::to_string(i) + " of job " + jobId + " (frames " +
                       RunsText(tasks[i].Runs) + ") ";
    line += state != ended.end()
                ? state->second.State + ", exit status " + std::to_string(taskStatus)
                : "ended";
    line += missing.empty() ? "; all its frames were written"
                            : "; frames not written: " + RunsText(RunsOf(missing));
    std::fprintf(stderr, "solvane: %s\n", line.c_str());
    std::error_code code;
    if (!fs::exists(log, code)) {
      // The task could not open its log: it said nothing anywhere.
      const std::string why = WhyCannotWrite(log.string());
      std::fprintf(stderr, "  its log %s was never written: the task could not open it%s%s\n",
                   log.string().c_str(), why.empty() ? "" : " ", why.c_str());
      continue;
    }
    const std::string said = LastToolLine(log);
    std::fprintf(stderr, "  its log %s%s%s\n", log.string().c_str(), said.empty() ? "" : ": ",
                 said.c_str());
  }
  if (status == 0) {
    std::printf("Job %s done: %s written into %s\n", jobId.c_str(),
                Counted(frameCount, "frame").c_str(), paths.Output.string().c_str());
    return ExitDone;
  }
  std::sort(allMissing.begin(), allMissing.end());
  std::fprintf(stderr,
               "solvane: job %s failed: %d of %d frames not written (%s); the same command again "
               "renders only the missing frames\n",
               jobId.c_str(), missingCount, frameCount, RunsText(RunsOf(allMissing)).c_str());
  return status;
}

} // namespace

int RunFarmSlurm(const ToolOptions &options) {
  const FarmOptions &farm = options.Farm;
  if (farm.Chunks == 0 || farm.Chunks < -1)
    return Refuse("--chunks " + std::to_string(farm.Chunks) + ": expected 1 or more tasks");
  if (farm.FramesPerTask == 0 || farm.FramesPerTask < -1)
    return Refuse("--frames-per-task " + std::to_string(farm.FramesPerTask) +
                  ": expected 1 or more frames");
  if (options.Output.find('%') != std::string::npos)
    return Refuse("-o " + options.Output +
                  ": the farm writes into a folder, each frame under its input's name");
  const int32_t n = int32_t(options.Inputs.size());
  int32_t first = 0, last = n - 1;
  std::string error;
  if (!ChosenFrames(options, first, last, error)) return Refuse(error);
  hostkit::PngHeader size;
  if (!InputsReadable(options.Inputs, size, error)) return Refuse(error);

  std::error_code code;
  FarmPaths paths;
  paths.Output = fs::absolute(options.Output, code).lexically_normal();
  if (paths.Output.has_filename() == false) paths.Output = paths.Output.parent_path();
  if (fs::exists(paths.Output, code) && !fs::is_directory(paths.Output, code))
    return Refuse("-o " + options.Output + ": not a folder");
  std::vector<fs::path> outputs;
  if (!OutputNames(options.Inputs, paths.Output, outputs, error)) return Refuse(error);
  const int status = OptionsApply(options);
  if (status >= 0) return status;

  // A frame is there only as a whole PNG of the sequence's size: a file cut
  // short, empty or of another size is rendered again.
  auto written = [&](int32_t frame) {
    const std::string path = outputs[size_t(frame)].string();
    return farm.VerifyFrames ? hostkit::PngIsWhole(path, size.Width, size.Height)
                             : hostkit::PngLooksWhole(path, size.Width, size.Height);
  };
  std::vector<int32_t> frames;
  int32_t unfinished = 0;
  for (int32_t frame = first; frame <= last; ++frame) {
    if (!farm.Force && written(frame)) continue;
    frames.push_back(frame);
    if (!farm.Force && fs::exists(outputs[size_t(frame)], code)) ++unfinished;
  }
  if (unfinished > 0)
    std::fprintf(stderr,
                 "solvane: %s in %s %s not whole (cut short, empty or of another size): "
                 "rendered again\n",
                 Counted(unfinished, "file").c_str(), paths.Output.string().c_str(),
                 unfinished == 1 ? "is" : "are");
  if (frames.empty()) {
    std::printf("%s in %s already; nothing submitted (--force renders again)\n",
                (last == first ? std::string("The frame is")
                               : "All " + Counted(last - first + 1, "frame") + " are")
                    .c_str(),
                paths.Output.string().c_str());
    return ExitDone;
  }
  const int32_t taskCount =
      TaskCount(int32_t(frames.size()), farm.Chunks,
                farm.FramesPerTask > 0 ? farm.FramesPerTask : DefaultFramesPerTask);

  const std::string stamp = SubmissionStamp();
  paths.Farm = paths.Output / FarmFolderName;
  paths.Logs = paths.Farm / "logs";
  paths.Script = paths.Farm / (stamp + ".sh");
  if (farm.PreferencesGiven && fs::is_regular_file(options.PreferencesPath, code))
    paths.Snapshot = paths.Farm / (stamp + ".prefs.ini");

  FarmJob job;
  job.Tool = fs::read_symlink("/proc/self/exe", code).string();
  if (job.Tool.empty()) return Refuse("farm slurm: cannot find the path of this solvane");
  job.WorkingDirectory = fs::current_path(code).string();
  job.Inputs = options.Inputs;
  job.OutputDirectory = paths.Output.string();
  job.FarmDirectory = paths.Farm.string();
  job.LogDirectory = paths.Logs.string();
  job.PreferencesSnapshot = paths.Snapshot.string();
  job.RenderOptions = farm.RenderOptions;
  job.ThreadsGiven = options.ThreadsGiven;
  job.Force = farm.Force;
  job.Width = size.Width;
  job.Height = size.Height;
  job.Tasks = SplitIntoTasks(frames, taskCount);
  const std::string script = BatchScript(job);
  const std::vector<std::string> sbatch =
      SbatchCommand(paths.Script.string(), taskCount, farm.Partition, farm.SbatchArguments);

  if (farm.DryRun) {
    std::fputs(script.c_str(), stdout);
    std::fprintf(stderr, "solvane: %s, %s; would run: %s\n", Counted(taskCount, "task").c_str(),
                 Counted(int32_t(frames.size()), "frame").c_str(), CommandText(sbatch).c_str());
    return ExitDone;
  }

  fs::create_directories(paths.Logs, code);
  if (code) return Refuse("-o " + options.Output + ": cannot make " + paths.Logs.string());
  if (!paths.Snapshot.empty()) {
    // Flushed to the disk before any task may read it.
    std::vector<uint8_t> store;
    if (!hostkit::ReadWholeFile(options.PreferencesPath, store, error) ||
        hostkit::PutFileInPlace(paths.Snapshot.string(), store, false, error) !=
            hostkit::PlaceOutcome::Placed)
      return Refuse("--prefs " + options.PreferencesPath + ": cannot copy it for the tasks (" +
                    error + ")");
  }
  // Never over another submission's script.
  if (hostkit::PutFileInPlace(paths.Script.string(),
                              std::vector<uint8_t>(script.begin(), script.end()), false,
                              error) != hostkit::PlaceOutcome::Placed)
    return Refuse(error);
  const ProgramRun submitted = RunProgram(sbatch);
  const std::string jobId = ParsableJobId(submitted.Out);
  if (!submitted.Started || submitted.Status != 0 || jobId.empty()) {
    // Nothing queued: nothing of this submission stays behind.
    fs::remove(paths.Script, code);
    if (!paths.Snapshot.empty()) fs::remove(paths.Snapshot, code);
  }
  if (!submitted.Started)
    return Refuse("sbatch: cannot run it (" + submitted.Why +
                  "); the farm needs Slurm's client commands (slurm-client) on the PATH");
  if (submitted.Status != 0 || jobId.empty())
    return Refuse("sbatch refused the job: " +
                  Trimmed(submitted.Err.empty() ? submitted.Out : submitted.Err));
  std::printf("Submitted job %s: %s, %s into %s\n", jobId.c_str(),
              Counted(taskCount, "task").c_str(), Counted(int32_t(frames.size()), "frame").c_str(),
              paths.Output.string().c_str());
  std::printf("  follow it:  squeue -j %s    (sacct -j %s where accounting is on)\n", jobId.c_str(),
              jobId.c_str());
  std::printf("  task logs:  %s/%s_*.log\n", paths.Logs.string().c_str(), jobId.c_str());
  std::fflush(stdout);
  if (!farm.Wait) return ExitDone;
  return ReportArray(jobId, job.Tasks, outputs, paths, size);
}

} // namespace solvanetool
