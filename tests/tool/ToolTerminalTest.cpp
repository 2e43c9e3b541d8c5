// solvane on a terminal (a pseudo-terminal here): the question before an
// existing output is replaced, the bar of rows while one image renders; and a
// stop that comes while the last image is being written. POSIX only.
#include "ChildRuns.h"
#include "ToolTestSupport.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace tooltest;

struct TerminalRun {
  int Status = -1;
  std::string Output; // stdout and stderr as the terminal showed them
};

// Runs the tool on a new pseudo-terminal; once its output holds prompt, types
// answer.
TerminalRun RunOnTerminal(const std::vector<std::string> &args, const std::string &prompt = "",
                          const std::string &answer = "") {
  ExecArguments argv(ToolWords(args));
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    execv(argv.Program(), argv.Argv());
    _exit(127);
  }
  TerminalRun run;
  if (child < 0) return run;
  bool answered = prompt.empty();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      char buffer[4096];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) break; // the child is gone
      run.Output.append(buffer, size_t(got));
    }
    if (!answered && run.Output.find(prompt) != std::string::npos) {
      answered = true;
      const std::string line = answer + "\n";
      if (write(master, line.data(), line.size()) < 0) break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      break;
    }
  }
  close(master);
  int status = 0;
  waitpid(child, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

const std::vector<std::string> Lit = {"--set", "LIGHTEN=1", "--set", "SAMPLESIZE=2",
                                      "--set", "GLOW=1",    "--set", "MULTIPLIER=60"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ToolTerminal, AsksBeforeReplacingAnExistingOutput) {
  ScratchDir dir;
  SavePng(dir / "in.png", Sprite(40, 30, 20, 15));
  WriteText(dir / "out.png", "kept");
  const std::vector<std::string> args =
      Join({"render", dir / "in.png", "-o", dir / "out.png"}, Lit);
  const TerminalRun no = RunOnTerminal(args, "Replace it?", "n");
  EXPECT_EQ(no.Status, 1) << no.Output;
  EXPECT_NE(no.Output.find(dir / "out.png" + " exists"), std::string::npos) << no.Output;
  EXPECT_EQ(ReadText(dir / "out.png"), "kept");
  const TerminalRun yes = RunOnTerminal(args, "Replace it?", "y");
  EXPECT_EQ(yes.Status, 0) << yes.Output;
  EXPECT_NE(ReadText(dir / "out.png"), "kept");
  EXPECT_EQ(LoadPng(dir / "out.png").Width, 40);
}

TEST(ToolTerminal, ShowsTheRowsOfOneLongImage) {
  ScratchDir dir;
  SavePng(dir / "big.png", Sprite(900, 900, 450, 450));
  const TerminalRun run = RunOnTerminal({"render", dir / "big.png", "-o", dir / "out.png", "--set",
                                         "LIGHTEN=1", "--set", "GLOW=1", "--set", "RAYS=1", "--set",
                                         "FALLOFF=3000", "--threads", "1"});
  ASSERT_EQ(run.Status, 0) << run.Output;
  // At least one bar while it renders, and the full one at the end.
  EXPECT_NE(run.Output.find("/900 rows"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("] 900/900 rows"), std::string::npos) << run.Output;
}

TEST(ToolInterrupt, AStopWhileTheLastImageIsWrittenFinishesItAndSaysSo) {
  ScratchDir dir;
  // Noise encodes slowly; Fade alone renders fast.
  hostkit::RgbaImage noise = Blank(2400, 2400);
  uint32_t seed = 12345;
  for (uint8_t &byte : noise.Pixels) {
    seed = seed * 1664525u + 1013904223u;
    byte = uint8_t(seed >> 24);
  }
  SavePng(dir / "noise.png", noise);
  const std::string err = dir / "err.txt";
  FILE *errFile = std::fopen(err.c_str(), "wb");
  ASSERT_NE(errFile, nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(fileno(errFile), 2);
    execl(SOLVANE_TOOL_PATH, SOLVANE_TOOL_PATH, "render", (dir / "noise.png").c_str(), "-o",
          (dir / "out.png").c_str(), "--set", "DISTANCEFADE=1", (char *)nullptr);
    _exit(127);
  }
  std::fclose(errFile);
  ASSERT_GT(child, 0);
  // The status line is printed once the render is over, before the writing.
  for (int wait = 0; wait < 1000 && ReadText(err).find("Frame time") == std::string::npos; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  const std::string said = ReadText(err);
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_NE(said.find("out.png was being written; it was finished"), std::string::npos) << said;
  EXPECT_EQ(LoadPng(dir / "out.png").Pixels.size(), noise.Pixels.size());
  EXPECT_TRUE(TemporaryFiles(dir.Path).empty());
}

} // namespace
