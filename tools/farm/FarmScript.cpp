// Writing the farm's batch script (see the header).
#include "tools/farm/FarmScript.h"

#include <cstdio>

namespace solvanetool {

// Writes the bash script that every task of the array runs. BatchScript lays down the setup, a
// case that picks the task's runs, and a loop that renders them; TaskCommandLine supplies the
// command inside that loop. Outside text goes through ShellWord, while expansions meant for run
// time are written as they are. The order of the script's lines matters, since later ones use the
// variables and folders set up by earlier ones.
std::string ShellWord(const std::string &text) {
  if (text.empty()) return "''";
  std::string word;
  bool quoted = false; // inside '...'
  for (const char c : text) {
    // A signed char from 0x80 up would be negative and pass for a control byte.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      // Closes the open quotes first: a, newline, b becomes 'a'$'\012''b', which bash joins into
      // one word.
      if (quoted) word += '\'';
      quoted = false;
      char octal[8];
      std::snprintf(octal, sizeof octal, "$'\\%03o'", unsigned(byte));
      word += octal;
      continue;
    }
    if (!quoted) word += '\'';
    quoted = true;
    if (c == '\'')
      word += "'\\''";
    else
      word += c;
  }
  if (quoted) word += '\'';
  return word;
}

std::vector<ShellPart> TaskCommandLine(const FarmJob &job) {
  std::vector<ShellPart> line{{"\"$tool\"", false}, {"render"}};
  for (const std::string &option : job.RenderOptions)
    line.push_back({option});
  line.push_back({"--output=" + job.OutputDirectory + "/"});
  if (!job.ThreadsGiven) line.push_back({"--threads=\"$threads\"", false});
  line.push_back({"--prefs=\"$store/prefs.ini\"", false});
  line.push_back({"--frames=\"$part\"", false});
  // Forced tasks render over frames that are there; render replaces an
  // existing file only when told to. The others leave a whole frame that
  // another job wrote in the meantime as it is, and replace a cut-off one.
  line.push_back({job.Force ? "--yes" : "--skip-existing"});
  line.push_back({"--"});
  line.push_back({"\"${inputs[@]}\"", false});
  return line;
}

std::string BatchScript(const FarmJob &job) {
  int32_t frames = 0;
  for (const FarmTask &task : job.Tasks)
    for (const FrameRun &run : task.Runs)
      frames += run.Last - run.First + 1;
  std::string s;
  s += "#!/bin/bash\n";
  s += "# A Solvane farm job written by \"solvane farm slurm\": one Slurm job array of " +
       std::to_string(job.Tasks.size()) + " tasks rendering " + std::to_string(frames) +
       " of the " + std::to_string(job.Inputs.size()) + " frames of a sequence.\n";
  s += "# Task i runs \"solvane render\" over the runs of frames listed for it below, each\n";
  s += "# run from a preference store of its own, into the output folder; every frame\n";
  s += "# is written under a temporary name and renamed, so no half frame is left.\n";
  s += "set -u\n";
  s += "task=${SLURM_ARRAY_TASK_ID:?runs as a task of a Slurm job array}\n";
  // Without its log a task can say nothing: it ends with a status of its
  // own (74, an output error), which the submitter explains.
  s += "mkdir -p -- " + ShellWord(job.LogDirectory) + " || exit 74\n";
  s += "exec >>" + ShellWord(job.LogDirectory + "/") +
       "\"${SLURM_ARRAY_JOB_ID:-by-hand}_$task.log\" 2>&1 || exit 74\n";
  s += "cd -- " + ShellWord(job.WorkingDirectory) + " || exit 1\n";
  s += "tool=" + ShellWord(job.Tool) + "\n";
  s += "output=" + ShellWord(job.OutputDirectory) + "\n";
  s += "inputs=(\n";
  for (const std::string &input : job.Inputs)
    s += "  " + ShellWord(input) + "\n";
  s += ")\n";
  if (!job.Force) {
    char header[64];
    std::snprintf(header, sizeof header, "89504e470d0a1a0a0000000d49484452%08x%08x",
                  unsigned(job.Width), unsigned(job.Height));
    s += "# A frame counts as written when it is a whole PNG of the sequence's size:\n";
    s += "# its header names that size and it ends with the closing chunk.\n";
    s += "whole_frame() {\n";
    s += "  [[ -f $1 && -r $1 ]] || return 1\n";
    s += "  [[ $(head -c 24 -- \"$1\" | od -An -v -tx1 | tr -d ' \\n') == " + std::string(header) +
         " ]] || return 1\n";
    s += "  [[ $(tail -c 12 -- \"$1\" | od -An -v -tx1 | tr -d ' \\n') == "
         "0000000049454e44ae426082 ]]\n";
    s += "}\n";
  }
  s += "case $task in\n";
  for (size_t i = 0; i < job.Tasks.size(); ++i) {
    s += std::to_string(i) + ") runs=(";
    for (const FrameRun &run : job.Tasks[i].Runs)
      s += (&run == &job.Tasks[i].Runs.front() ? "" : " ") + std::to_string(run.First) + "-" +
           std::to_string(run.Last);
    s += ") ;;\n";
  }
  s += "*) echo \"solvane farm: this job has no task $task\"; exit 2 ;;\n";
  s += "esac\n";
  if (!job.ThreadsGiven) s += "threads=${SLURM_CPUS_PER_TASK:-${SLURM_CPUS_ON_NODE:-1}}\n";
  s += "store=$(mktemp -d \"${TMPDIR:-/tmp}/solvane-farm.XXXXXX\") || exit 1\n";
  // Slurm's SIGTERM (scancel, a time limit) reaches the tool too, which
  // stops at its next row; the trap waits for it, then ends the task.
  s += "trap 'rm -rf -- \"$store\"' EXIT\n";
  s += "trap 'exit 143' TERM\n";
  s += "status=0\n";
  s += "for run in \"${runs[@]}\"; do\n";
  if (job.Force) {
    s += "  parts=(\"$run\")\n";
  } else {
    // Checked again when the task runs: a task that Slurm starts a second
    // time (requeued after a node failure) or a frame another job has
    // written since the submission is not rendered twice.
    s += "  parts=()\n";
    s += "  start=-1\n";
    s += "  for ((frame = ${run%-*}; frame <= ${run#*-}; frame++)); do\n";
    s += "    if whole_frame \"$output/${inputs[frame]##*/}\"; then\n";
    s += "      ((start < 0)) || parts+=(\"$start-$((frame - 1))\")\n";
    s += "      start=-1\n";
    s += "    elif ((start < 0)); then\n";
    s += "      start=$frame\n";
    s += "    fi\n";
    s += "  done\n";
    s += "  ((start < 0)) || parts+=(\"$start-${run#*-}\")\n";
  }
  s += "  for part in \"${parts[@]}\"; do\n";
  s += "    echo \"solvane farm: task $task, frames $part, on $(hostname)\"\n";
  s += "    rm -f -- \"$store/prefs.ini\"\n";
  if (!job.PreferencesSnapshot.empty())
    s += "    cp -- " + ShellWord(job.PreferencesSnapshot) + " \"$store/prefs.ini\" || exit 1\n";
  s += "   ";
  for (const ShellPart &part : TaskCommandLine(job))
    s += " " + (part.Literal ? ShellWord(part.Text) : part.Text);
  s += " || status=$?\n";
  s += "  done\n";
  s += "done\n";
  s += "exit \"$status\"\n";
  return s;
}

} // namespace solvanetool
