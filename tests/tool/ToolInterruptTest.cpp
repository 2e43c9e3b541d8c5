// Ctrl-C during a render reaches the plug-in as the user's escape: the tool
// stops with exit status 1, keeps only whole frames and leaves no temporary
// file. POSIX only (the signal is sent to a child process).
#include "ChildRuns.h"
#include "ToolTestSupport.h"
#include "hostkit/HostText.h"
#include "hostkit/png/TemporaryFiles.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>

namespace {

using namespace tooltest;

const std::vector<std::string> Slow = {
    "--set",  "LIGHTEN=1", "--set",        "DARKEN=1",  "--set", "GLOW=1", "--set",
    "RAYS=1", "--set",     "FALLOFF=3000", "--threads", "1",     "--quiet"};

TEST(ToolInterrupt, StopsASingleFrameWithoutWritingIt) {
  ScratchDir dir;
  SavePng(dir / "big.png", Sprite(1400, 1400, 700, 700));
  auto render = [&](const std::string &prefs) {
    std::vector<std::string> args = {"render",        dir / "big.png", "-o",
                                     dir / "out.png", "--prefs",       dir / prefs};
    args.insert(args.end(), Slow.begin(), Slow.end());
    return args;
  };
  // The frame rendered whole first, as the measure of the stopped one. Both
  // are measured in the processor time the tool used, which a busy machine
  // does not stretch as it does the time on the clock.
  double whole = 0;
  pid_t child = Spawn(render("whole.ini"), dir / "whole.txt");
  ASSERT_GT(child, 0);
  ASSERT_EQ(WaitFor(child, &whole), 0) << ReadText(dir / "whole.txt");
  fs::remove(dir / "out.png");

  child = Spawn(render("p.ini"), dir / "err.txt");
  ASSERT_GT(child, 0);
  // A quarter into the work the frame is being lit: reading the image and
  // opening the panel take far less.
  const bool rendering = WaitForProcessorSeconds(child, whole / 4);
  const double atStop = ProcessorSecondsSoFar(child);
  kill(child, SIGINT);
  double used = 0;
  const int status = WaitFor(child, &used);
  ASSERT_TRUE(rendering) << "the run ended before the stop: " << ReadText(dir / "err.txt");
  EXPECT_EQ(status, 1) << ReadText(dir / "err.txt");
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  EXPECT_TRUE(TemporaryFiles(dir.Path).empty());
  // Three quarters of the frame were left: the escape cut them short.
  EXPECT_LT(used - atStop, whole / 4)
      << "the whole frame took " << whole << " s of processor time, the stop " << used - atStop;
}

TEST(ToolInterrupt, StopsASequenceKeepingTheWholeFramesOnly) {
  ScratchDir dir;
  std::vector<std::string> args = {"render"};
  for (int i = 0; i < 40; ++i) {
    args.push_back(dir / ("in" + std::to_string(i) + ".png"));
    if (i == 0)
      SavePng(args.back(), Sprite(360, 360, 180, 180));
    else
      fs::copy_file(args[1], args.back());
  }
  args.insert(args.end(), {"-o", dir / "out/", "--prefs", dir / "p.ini"});
  args.insert(args.end(), Slow.begin(), Slow.end());
  const pid_t child = Spawn(args, dir / "err.txt");
  ASSERT_GT(child, 0);
  // Wait for the first lit frame, then press Ctrl-C.
  const bool lit = WaitWhileRunning(child, [&] { return fs::exists(dir / "out/in0.png"); });
  kill(child, SIGINT);
  EXPECT_EQ(WaitFor(child), 1) << ReadText(dir / "err.txt");
  ASSERT_TRUE(lit) << "the run ended before its first frame: " << ReadText(dir / "err.txt");
  size_t written = 0;
  for (const auto &entry : fs::directory_iterator(dir / "out")) {
    ++written;
    hostkit::RgbaImage image;
    std::string error;
    EXPECT_TRUE(hostkit::ReadPngFile(entry.path().string(), image, error)) << error;
  }
  EXPECT_GE(written, 1u);
  EXPECT_LT(written, 40u);
  EXPECT_TRUE(TemporaryFiles(dir.Path).empty());
  EXPECT_NE(ReadText(dir / "err.txt").find("stopped after"), std::string::npos)
      << ReadText(dir / "err.txt");
}

// A second Ctrl-C ends the tool at once (status 130) and leaves no temporary
// file. A file is open only while its encoded bytes are written, too short a
// moment to hit from here; the table's own test below shows that what is
// open then goes.
TEST(ToolInterrupt, ASecondStopEndsAtOnceAndLeavesNoTemporaryFile) {
  ScratchDir dir;
  // Opaque noise: the edge light has no contour to light, so each frame
  // renders at once, while the writers take long over every frame at level
  // 9, so they are still busy when the second stop comes.
  hostkit::RgbaImage noise = Blank(900, 900);
  uint32_t seed = 777;
  for (size_t i = 0; i < noise.Pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    noise.Pixels[i] = i % 4 == 3 ? 255 : uint8_t(seed >> 24);
  }
  std::vector<std::string> args = {"render"};
  for (int i = 0; i < 24; ++i) {
    args.push_back(dir / ("in" + std::to_string(i) + ".png"));
    if (i == 0)
      SavePng(args.back(), noise);
    else
      fs::copy_file(args[1], args.back());
  }
  args.insert(args.end(), {"-o", dir / "out/", "--prefs", dir / "p.ini", "--set", "LIGHTEN=1",
                           "--png-level", "9", "--quiet"});
  const pid_t child = Spawn(args, dir / "err.txt");
  ASSERT_GT(child, 0);
  const bool writing = WaitWhileRunning(
      child, [&] { return !TemporaryFiles(dir.Path).empty() || fs::exists(dir / "out/in1.png"); });
  kill(child, SIGINT);
  // Signals of one kind do not queue: the second must come after the first.
  WaitUntilDelivered(child);
  kill(child, SIGINT);
  EXPECT_EQ(WaitFor(child), 130) << ReadText(dir / "err.txt");
  ASSERT_TRUE(writing) << "the run ended before it wrote: " << ReadText(dir / "err.txt");
  EXPECT_TRUE(TemporaryFiles(dir.Path).empty());
}

// A stop that comes while a long preset or preference store is read ends
// the reading there: the run stops at once (status 1, nothing written, the
// store left as it was) instead of when the whole file is in. Measured
// against the same file read to its end, in one run.
TEST(ToolInterrupt, AStopDuringALongReadEndsTheReading) {
  for (const std::string option : {"--preset", "--prefs"}) {
    ScratchDir dir;
    SavePng(dir / "in.png", Sprite(16, 16, 8, 8));
    const std::string file = dir / (option == "--preset" ? "long.light" : "long.ini");
    {
      // As long as the host reads a keyed file: lines of about 10 bytes up
      // to nearly its limit.
      std::ofstream text(file);
      text << "[Solvane]\nFORCE=40\nLIGHTEN=1\n";
      for (uint64_t i = 0; i < hostkit::LargestKeyedFile / 11; ++i)
        text << "U" << i << "=x\n";
    }
    const std::vector<std::string> args = {"render", dir / "in.png", "-o",     dir / "out.png",
                                           option,   file,           "--quiet"};
    // Measured in processor time, as the frame above.
    double whole = 0;
    pid_t child = Spawn(args, dir / "whole.txt");
    ASSERT_GT(child, 0);
    ASSERT_EQ(WaitFor(child, &whole), 0) << option << ReadText(dir / "whole.txt");
    fs::remove(dir / "out.png");
    const std::string before = ReadText(file);

    child = Spawn(args, dir / "err.txt");
    ASSERT_GT(child, 0);
    // A fifth into the work the file is being read: it is nearly all of it.
    const bool reading = WaitForProcessorSeconds(child, whole / 5);
    const double atStop = ProcessorSecondsSoFar(child);
    kill(child, SIGTERM);
    double used = 0;
    EXPECT_EQ(WaitFor(child, &used), 1) << option << ReadText(dir / "err.txt");
    ASSERT_TRUE(reading) << option << ": the run ended before the stop";
    EXPECT_LT(used - atStop, whole / 3) << option << ": the whole run took " << whole
                                        << " s of processor time, the stop " << used - atStop;
    EXPECT_NE(ReadText(dir / "err.txt").find("stopped while reading " + option), std::string::npos)
        << ReadText(dir / "err.txt");
    EXPECT_FALSE(fs::exists(dir / "out.png")) << option;
    EXPECT_TRUE(ReadText(file) == before) << option << ": the file changed";
  }
}

TEST(TemporaryFiles, RememberedFilesAreRemovedForgottenOnesKeptAndLaterOnesNotMade) {
  ScratchDir dir;
  const std::string kept = dir / "kept.tmp", removed = dir / "removed.tmp", late = dir / "late.tmp";
  std::ofstream(kept) << "k";
  std::ofstream(removed) << "r";
  // The removal ends the process's writing for good, as the process ends
  // right after it: it runs in a child.
  EXPECT_EXIT(
      {
        const int keptSlot = hostkit::RememberTemporary(kept);
        const int removedSlot = hostkit::RememberTemporary(removed);
        if (keptSlot < 0 || removedSlot < 0 || keptSlot == removedSlot) std::_Exit(2);
        hostkit::ForgetTemporary(keptSlot);
        hostkit::RemoveTemporariesNow();
        // No temporary file is made any more: it would outlive the removal.
        int slot = 0;
        hostkit::DurableTemporary made;
        const bool created = hostkit::CreateTemporary(late, made, slot);
        std::_Exit(!created && slot == -1 && made.Descriptor < 0 ? 0 : 3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(removed));
  EXPECT_TRUE(TemporaryFiles(dir.Path).size() == 1) << "only kept.tmp";
  // A path too long for a slot is not remembered; the write goes on without it.
  EXPECT_EQ(hostkit::RememberTemporary(std::string(5000, 'x')), -1);
}

} // namespace
