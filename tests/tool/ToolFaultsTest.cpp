// The tool against faults from outside: a full disk (a small file system
// mounted for the test, as root; skipped otherwise), a file that appears
// under an output's name while the run writes, temporaries that a killed
// run left, and option files that never end. Nothing that was whole may be
// lost, and no failure may end with status 0. POSIX only.
#include "ChildRuns.h"
#include "SmallDisk.h"
#include "ToolTestSupport.h"

#include <csignal>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

using namespace tooltest;

// Pixels that no compressor shrinks, so that a frame's size on the disk is
// known: some 37 KB at 96 x 96.
RgbaImage Noise(int32_t width, int32_t height, uint32_t seed) {
  RgbaImage image = Blank(width, height);
  std::mt19937 random(seed);
  for (uint8_t &byte : image.Pixels)
    byte = uint8_t(random());
  return image;
}

std::vector<std::string> NoiseFrames(const ScratchDir &dir, int count, int32_t side) {
  fs::create_directories(dir.Path / "in");
  std::vector<std::string> frames;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "in/f%02d.png", i);
    frames.push_back(dir / name);
    SavePng(frames.back(), Noise(side, side, uint32_t(i + 1)));
  }
  return frames;
}

bool WholePng(const std::string &path, int32_t width, int32_t height) {
  RgbaImage image;
  std::string error;
  return hostkit::ReadPngFile(path, image, error) && image.Width == width && image.Height == height;
}

std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string> &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(ToolDiskFull, AFailedSequenceKeepsEveryWholeFrameAndEveryFileItReplaced) {
  ScratchDir dir;
  const std::vector<std::string> inputs = NoiseFrames(dir, 6, 96);
  SmallDisk disk(dir.Path / "disk", "size=180k");
  SKIP_WITHOUT_SMALL_DISK(disk);
  // Frames 0 and 1 are there from an earlier run; the disk takes about two
  // more frames beside them, not all six.
  fs::create_directories(disk.Path / "out");
  for (int i = 0; i < 2; ++i)
    fs::copy_file(inputs[size_t(i)], disk.Path / "out" / fs::path(inputs[size_t(i)]).filename());
  const ToolRun run = RunTool(dir, Args({"render", "-o", disk / "out/", "--yes", "--threads", "1",
                                         "--set", "LIGHTEN=1", "--quiet"},
                                        inputs));
  EXPECT_EQ(run.Status, 3) << run.Err;
  std::vector<std::string> kept;
  for (const auto &entry : fs::directory_iterator(disk.Path / "out")) {
    kept.push_back(entry.path().filename().string());
    EXPECT_TRUE(WholePng(entry.path().string(), 96, 96)) << entry.path();
  }
  std::sort(kept.begin(), kept.end());
  // One writer: frames 0 to k-1, then the disk was full.
  ASSERT_GE(kept.size(), 3u) << run.Err;
  ASSERT_LT(kept.size(), 6u) << run.Err;
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(kept[i], fs::path(inputs[i]).filename().string());
  const std::string said = "kept the " + std::to_string(kept.size()) +
                           " of 6 frames written before that (frames 0-" +
                           std::to_string(kept.size() - 1) + ")";
  EXPECT_NE(run.Err.find(said), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("No space left on device"), std::string::npos) << run.Err;
  EXPECT_TRUE(TemporaryFiles(disk.Path).empty());
}

// The store is written when the run ends; on a full disk that fails, the
// old store stays whole, and the run says so with a non-zero status.
TEST(ToolDiskFull, AStoreThatCannotBeWrittenFailsTheRunAndStaysAsItWas) {
  struct Case {
    const char *Name;
    const char *Options;
    bool NoNamesLeft; // no temporary can be made: the store is written in place
  };
  for (const Case &c : {Case{"no room", "size=64k", false},
                        Case{"no room and no free file numbers", "size=64k,nr_inodes=16", true}}) {
    SCOPED_TRACE(c.Name);
    ScratchDir dir;
    SavePng(dir / "in.png", Sprite(40, 30, 20, 15));
    SmallDisk disk(dir.Path / "disk", c.Options);
    SKIP_WITHOUT_SMALL_DISK(disk);
    // Most of a page already, so that the new text needs room the disk lacks.
    const std::string store = disk / "prefs.ini",
                      before =
                          "[Solvane]\nFORCE=33\n[Notes]\nNOTE=" + std::string(3900, 'n') + "\n";
    WriteText(store, before);
    disk.Fill();
    if (c.NoNamesLeft) disk.FillNames();
    const ToolRun run = RunTool(dir, {"render", dir / "in.png", "-o", dir / "out.png", "--prefs",
                                      store, "--set", "LIGHTEN=1", "--set", "GLOW=1", "--quiet"});
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_NE(run.Err.find("could not write the preference store"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadText(store), before);
    EXPECT_TRUE(WholePng(dir / "out.png", 40, 30));
    EXPECT_TRUE(TemporaryFiles(disk.Path).empty());
  }
}

// A preset saved onto a full disk: the save fails with a non-zero status
// and the name holds what it held, the old preset or nothing; no part of
// the new one and no temporary is left.
TEST(ToolDiskFull, APresetThatCannotBeSavedLeavesTheOldOneOrNothing) {
  ScratchDir dir;
  SmallDisk disk(dir.Path / "disk", "size=64k");
  SKIP_WITHOUT_SMALL_DISK(disk);
  const std::string old = disk / "scene.light", fresh = disk / "fresh.light";
  const ToolRun first = RunTool(dir, {"preset", "save", old, "--set", "FORCE=61", "--quiet"});
  ASSERT_EQ(first.Status, 0) << first.Err;
  const std::string before = ReadText(old);
  ASSERT_NE(before.find("FORCE=61"), std::string::npos) << before;
  disk.Fill();
  const ToolRun replaced =
      RunTool(dir, {"preset", "save", old, "--yes", "--set", "FORCE=77", "--quiet"});
  EXPECT_EQ(replaced.Status, 2) << replaced.Err;
  EXPECT_NE(replaced.Err.find("Can't open file"), std::string::npos) << replaced.Err;
  EXPECT_EQ(ReadText(old), before);
  const ToolRun made = RunTool(dir, {"preset", "save", fresh, "--set", "FORCE=78", "--quiet"});
  EXPECT_EQ(made.Status, 2) << made.Err;
  EXPECT_FALSE(fs::exists(fresh));
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(disk.Path))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler0", "scene.light"}));
}

// A second run started into the same folder writes a frame after this run
// checked that the folder was empty: that frame is left as the other run
// wrote it, named, and the run ends non-zero.
TEST(ToolOutputs, AFileThatAppearsUnderAnOutputsNameMeanwhileIsLeftAlone) {
  ScratchDir dir;
  fs::create_directories(dir.Path / "in");
  std::vector<std::string> inputs;
  for (int i = 0; i < 8; ++i) {
    inputs.push_back(dir / ("in/f" + std::to_string(i) + ".png"));
    SavePng(inputs.back(), Sprite(300, 300, 100 + i * 10, 150));
  }
  SavePng(dir / "theirs.png", Sprite(300, 300, 40, 40));
  const std::vector<std::string> slow = {"--set", "LIGHTEN=1", "--set",     "GLOW=1",
                                         "--set", "RAYS=1",    "--set",     "FALLOFF=3000",
                                         "--set", "DARKEN=1",  "--threads", "1"};
  struct Case {
    const char *Name;
    bool SkipExisting;
    bool Whole; // the other run's file is a whole frame of the size
    int Status;
  };
  for (const Case &c : {Case{"plain run, any file", false, false, 3},
                        Case{"plain run, a whole frame", false, true, 3},
                        Case{"--skip-existing, a whole frame", true, true, 0},
                        Case{"--skip-existing, another file", true, false, 3}}) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(dir.Path / "out");
    std::vector<std::string> args = Args({"render", "-o", dir / "out/", "--quiet"}, slow);
    if (c.SkipExisting) args.push_back("--skip-existing");
    const pid_t child = Spawn(Args(args, inputs), dir / "err.txt");
    ASSERT_GT(child, 0);
    const std::string first = dir / "out/f0.png", last = dir / "out/f7.png";
    for (int wait = 0; wait < 3000 && !fs::exists(first); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child, SIGSTOP);
    const bool inTime = fs::exists(first) && !fs::exists(last);
    const std::string theirs = c.Whole ? ReadText(dir / "theirs.png") : "the other run's file";
    WriteText(last, theirs);
    kill(child, SIGCONT);
    const int status = WaitFor(child);
    const std::string err = ReadText(dir / "err.txt");
    ASSERT_TRUE(inTime) << "the run did not start or ended before the other one's frame";
    EXPECT_EQ(status, c.Status) << err;
    EXPECT_EQ(ReadText(last), theirs);
    const bool said = err.find(last + ": appeared while this run was writing it; left as it is") !=
                      std::string::npos;
    EXPECT_EQ(said, c.Status != 0) << err;
    for (int i = 0; i < 7; ++i)
      EXPECT_TRUE(WholePng(dir / ("out/f" + std::to_string(i) + ".png"), 300, 300)) << i;
    EXPECT_TRUE(TemporaryFiles(dir.Path / "out").empty());
  }
}

// What a run killed at once (kill -9) leaves is removed by the next run of
// the same outputs; a temporary whose writer lives, one too new to tell,
// and another output's are kept.
TEST(ToolOutputs, TheNextRunRemovesTheTemporariesAKilledRunLeft) {
  ScratchDir dir;
  SavePng(dir / "in.png", Sprite(40, 30, 20, 15));
  fs::create_directories(dir.Path / "out");
  const std::string stale = dir / "out/in.png.tmp-00000000000000aa",
                    live = dir / "out/in.png.tmp-00000000000000bb",
                    young = dir / "out/in.png.tmp-00000000000000cc",
                    other = dir / "out/other.png.tmp-00000000000000dd",
                    notOurs = dir / "out/in.png.tmp-keep";
  for (const std::string &path : {stale, live, young, other, notOurs})
    WriteText(path, "half a frame");
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const std::string &path : {stale, live, other, notOurs})
    fs::last_write_time(path, old);
  const int held = open(live.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const ToolRun run =
      RunTool(dir, {"render", dir / "in.png", "-o", dir / "out/", "--set", "LIGHTEN=1", "--quiet"});
  close(held);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_FALSE(fs::exists(stale));
  for (const std::string &path : {live, young, other, notOurs})
    EXPECT_TRUE(fs::exists(path)) << path;
}

// A render started in the background of a shell script has SIGINT ignored
// (Ctrl-C is for the script's foreground job): it keeps it ignored and
// renders to the end. SIGTERM still stops it.
TEST(ToolSignals, AnInterruptTheStarterIgnoredStaysIgnored) {
  ScratchDir dir;
  SavePng(dir / "big.png", Sprite(700, 700, 350, 350));
  const std::vector<std::string> slow = {
      "--set",    "LIGHTEN=1", "--set",        "GLOW=1",    "--set", "RAYS=1", "--set",
      "DARKEN=1", "--set",     "FALLOFF=3000", "--threads", "1",     "--quiet"};
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &before);
  const pid_t child =
      Spawn(Args({"render", dir / "big.png", "-o", dir / "out.png"}, slow), dir / "err.txt");
  sigaction(SIGINT, &before, nullptr);
  ASSERT_GT(child, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(child, SIGINT);
  EXPECT_EQ(WaitFor(child), 0) << ReadText(dir / "err.txt");
  EXPECT_TRUE(WholePng(dir / "out.png", 700, 700));
}

// Runs the tool under a limit: as an unprivileged user allowed no thread
// beyond its first (the process limit of that user), or in an address space
// of the given bytes; the exit status, or -1 when it cannot be set up.
int RunLimited(const std::vector<std::string> &args, const std::string &errPath,
               uint64_t addressSpace = 0) {
  const pid_t child = fork();
  if (child == 0) {
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err >= 0) dup2(err, 2);
    const rlimit one{1, 1}, space{addressSpace, addressSpace};
    if (addressSpace > 0
            ? setrlimit(RLIMIT_AS, &space) != 0
            : setgid(65534) != 0 || setuid(65534) != 0 || setrlimit(RLIMIT_NPROC, &one) != 0)
      _exit(120);
    ExecArguments argv(ToolWords(args));
    execv(argv.Program(), argv.Argv());
    _exit(121);
  }
  return child > 0 ? WaitFor(child) : -1;
}

// With no thread to be had (a full process table, a container's limit), a
// render is a render on the caller's thread alone: the same bytes, status 0.
TEST(ToolLimits, NoThreadToBeHadRendersOnOneThread) {
  if (geteuid() != 0) GTEST_SKIP() << "taking an unprivileged user's process limit needs root";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own threads and shadow memory need what these limits take away";
#endif
  ScratchDir dir;
  fs::permissions(dir.Path, fs::perms::all);
  SavePng(dir / "a.png", Sprite(256, 256, 120, 100));
  SavePng(dir / "b.png", Sprite(256, 256, 130, 100));
  const std::vector<std::string> lit = {"--set", "LIGHTEN=1", "--set", "GLOW=1", "--yes"};
  ASSERT_EQ(RunTool(dir, Args({"render", dir / "a.png", "-o", dir / "alone.png"}, lit)).Status, 0);
  const int single =
      RunLimited(Args({"render", dir / "a.png", "-o", dir / "one.png"}, lit), dir / "err1.txt");
  EXPECT_EQ(single, 0) << ReadText(dir / "err1.txt");
  EXPECT_EQ(ReadText(dir / "one.png"), ReadText(dir / "alone.png"));
  const int sequence = RunLimited(
      Args({"render", dir / "a.png", dir / "b.png", "-o", dir / "seq/"}, lit), dir / "err2.txt");
  EXPECT_EQ(sequence, 0) << ReadText(dir / "err2.txt");
  EXPECT_TRUE(WholePng(dir / "seq/a.png", 256, 256));
  EXPECT_TRUE(WholePng(dir / "seq/b.png", 256, 256));
  // A gigabyte of address space: threads are made as far as it goes.
  const int roomless = RunLimited(Args({"render", dir / "a.png", "-o", dir / "small.png"}, lit),
                                  dir / "err3.txt", uint64_t(1000000) * 1024);
  EXPECT_EQ(roomless, 0) << ReadText(dir / "err3.txt");
  EXPECT_EQ(ReadText(dir / "small.png"), ReadText(dir / "alone.png"));
}

// A run of some frames (a farm task's) reads those alone: a damaged frame
// elsewhere in the sequence is not its business, nor named by it.
TEST(ToolInputs, ARunOfSomeFramesChecksThoseFramesOnly) {
  ScratchDir dir;
  std::vector<std::string> inputs;
  for (int i = 0; i < 4; ++i) {
    inputs.push_back(dir / ("f" + std::to_string(i) + ".png"));
    SavePng(inputs.back(), Sprite(40, 30, 10 + i, 15));
  }
  WriteText(inputs[3], "not a frame at all");
  const ToolRun run = RunTool(
      dir, Args({"render", "-o", dir / "out/", "--frames", "0-1", "--set", "LIGHTEN=1", "--quiet"},
                inputs));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err.find("f3.png"), std::string::npos) << run.Err;
  EXPECT_TRUE(WholePng(dir / "out/f0.png", 40, 30));
  EXPECT_TRUE(WholePng(dir / "out/f1.png", 40, 30));
  const ToolRun itsOwn = RunTool(
      dir, Args({"render", "-o", dir / "out/", "--frames", "3-3", "--set", "LIGHTEN=1"}, inputs));
  EXPECT_EQ(itsOwn.Status, 2);
  EXPECT_NE(itsOwn.Err.find("f3.png"), std::string::npos) << itsOwn.Err;
}

// An animated PNG is lit as its first image; the run says so rather than
// pass it off as the whole animation.
TEST(ToolInputs, AnAnimatedPngIsSaidToBeLitAsItsFirstImage) {
  ScratchDir dir;
  SavePng(dir / "still.png", Sprite(40, 30, 20, 15));
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(hostkit::ReadWholeFile(dir / "still.png", bytes, error)) << error;
  // acTL (two frames, played for ever) right after IHDR, as an animation has it.
  std::vector<uint8_t> chunk = {0, 0, 0, 8, 'a', 'c', 'T', 'L', 0, 0, 0, 2, 0, 0, 0, 0};
  const uLong crc = crc32(0L, chunk.data() + 4, 12);
  for (int k = 0; k < 4; ++k)
    chunk.push_back(uint8_t(crc >> (24 - 8 * k)));
  bytes.insert(bytes.begin() + 33, chunk.begin(), chunk.end());
  ASSERT_TRUE(hostkit::WriteFileAtomically(dir / "moving.png", bytes, error)) << error;
  for (const char *name : {"still.png", "moving.png"}) {
    SCOPED_TRACE(name);
    const ToolRun run =
        RunTool(dir, {"render", dir / name, "-o", dir / "out.png", "--yes", "--set", "LIGHTEN=1"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    const bool said =
        run.Err.find(dir / name + " is an animated PNG: only its first image is lit") !=
        std::string::npos;
    EXPECT_EQ(said, std::string(name) == "moving.png") << run.Err;
  }
}

// An option file that never ends (a device, a pipe no one writes to) or is
// far too large is refused at once in one line, never read.
TEST(ToolInputs, EndlessAndOversizedOptionFilesAreRefusedAtOnce) {
  ScratchDir dir;
  SavePng(dir / "in.png", Sprite(40, 30, 20, 15));
  const std::string pipe = dir / "pipe.light", zero = dir / "zero.light", big = dir / "big.light";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zero);
  {
    std::ofstream out(big, std::ios::binary);
    out.seekp(std::streamoff(65u << 20));
    out.put('\n');
  }
  struct Case {
    const char *Option;
    std::string Path;
    const char *Said;
  };
  const Case cases[] = {
      {"--preset", zero, "(it is a character device, not a regular file)"},
      {"--preset", pipe, "(it is a named pipe, not a regular file)"},
      {"--preset", big, "bytes; such a file has at most 16777216)"},
      {"--prefs", zero, "(it is a character device, not a regular file)"},
      {"--prefs", pipe, "(it is a named pipe, not a regular file)"},
      {"--prefs", big, "bytes; such a file has at most 16777216)"},
      {"--stroke", zero, "(it is a character device, not a regular file)"},
      {"--stroke", pipe, "(it is a named pipe, not a regular file)"},
      {"--stroke", big, "bytes; such a file has at most 67108864)"},
      {"--range", zero, "(it is a character device, not a regular file)"},
      {"--range", pipe, "(it is a named pipe, not a regular file)"},
      {"--range", big, "bytes; such a file has at most 1048576)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Option) + " " + c.Path);
    // A read that never ends is cut after a while and fails the case.
    ToolRun run;
    run.Status = RunWithin(
        {"render", dir / "in.png", "-o", dir / "out.png", c.Option, c.Path, "--set", "LIGHTEN=1"},
        dir / "err.txt", std::chrono::seconds(20));
    run.Err = ReadText(dir / "err.txt");
    EXPECT_EQ(run.Status, 2) << run.Err;
    ASSERT_EQ(run.ErrLines().size(), 1u) << run.Err;
    EXPECT_NE(run.Err.find(c.Path), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
  }
}

} // namespace
