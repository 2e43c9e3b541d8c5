// Frames rendered as the host renders them: PI_Work on a 1920×1080 image of
// opaque and soft-edged shapes, all four options and Raytracing, the falloff
// circle covering the frame. On one processor (the pass on the host's
// thread) and through service 968 with 1, 2, 4, 8 and every processor, the
// thread counts interleaved round after round after frames that warm up;
// the serial part of each frame (all but the render's own call of service
// 968); and the machine's ceiling in the same run: as many independent
// one-processor renders at once, each in a process of its own. Self-timed.
// With --preparation, the frame's preparation alone at several sizes, on one
// thread and in bands, to place the size from which bands pay.
// Owns the session and the measured times of the run.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/BenchImage.h"
#include "frame/PluginState.h"
#include "frame/RenderDriver.h"
#include "render/FastRenderPass.h"
#include "render/RenderPass.h"
#include "settings/RenderSettings.h"
#include "tests/common/LinkedPlugin.h"

namespace {

constexpr int32_t Width = 1920, Height = 1080;

int32_t Cores() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int32_t>(n);
}

double Now() {
  using Milliseconds = std::chrono::duration<double, std::milli>;
  return Milliseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The render's call of service 968 is the frame's last: its duration, for the
// serial part; the calls before it are the preparation's.
double LastServiceMs = 0, ServiceMs = 0;
std::vector<double> CallMs; // each call of the frame in turn
int32_t SOLVANE_CDECL TimedDispatch(FilterRecord *record, int32_t service, HostWord *block) {
  if (service != ServiceRunOnAllProcessors)
    return standin::HostSession::Dispatch(record, service, block);
  const double start = Now();
  const int32_t result = standin::HostSession::Dispatch(record, service, block);
  LastServiceMs = Now() - start;
  ServiceMs += LastServiceMs;
  CallMs.push_back(LastServiceMs);
  return result;
}

struct Rig {
  standin::HostSession Host{LinkedPluginEntryPoints()};
  std::vector<uint8_t> Source;
  Rig() {
    Host.SetHostVersion(6, 0);
    Host.SetImage(standin::HostImage::Filled(Width, Height, 0));
    Host.Open();
    Host.Parameters();
    Host.SetRecording(false);
    Host.Record().ServiceCall = TimedDispatch;
    Source = DrawBenchImage(Width, Height, Host.Record().AlphaIndex);
    Settings.Lighten = Settings.Darken = Settings.Glow = Settings.DistanceFade = 1;
    Settings.Rays = 1;
    Settings.Falloff = 1200;
    Settings.LightX = Width / 2.0;
    Settings.LightY = Height / 2.0;
  }
  // threads 0: the plug-in on the host's thread. Frame ms, serial ms and
  // the serial part spent in the preparation's calls of service 968.
  struct Times {
    double Frame, Serial, PreparationCalls;
  };
  Times Frame(int32_t threads) {
    std::memcpy(Host.Image().Pixels.data(), Source.data(), Source.size());
    ProcessorCount = threads == 0 ? 1 : std::max(Cores(), 2);
    Host.SetProcessorCount(std::max(threads, 1));
    // The stand-in host makes a new pool when its thread count changes; a
    // host keeps its pool from frame to frame, so this count's is made first.
    RunOnAllProcessors(
        &Host.Record(),
        [](int32_t, int32_t, int32_t, void *) -> int32_t SOLVANE_CDECL { return 1; }, 0, 0,
        nullptr);
    LastServiceMs = ServiceMs = 0;
    CallMs.clear();
    const double start = Now();
    if (Host.Work() != 1) {
      std::fprintf(stderr, "PI_Work stopped\n");
      std::exit(1);
    }
    const double frame = Now() - start;
    if (threads == 0) return {frame, frame, 0};
    return {frame, frame - LastServiceMs, ServiceMs - LastServiceMs};
  }
};

// `count` processes, each rendering a frame that warms it up and then, at
// every Round, `frames` frames on one processor; a round's time is the mean
// of their best frame times, as the frames of this process are counted,
// which leaves out each process's start (drawing the image, opening the
// plug-in). A round's frames start together, and each process goes on
// rendering until all have reported, so that every timed frame meets all the
// others; between rounds they wait, and the processors are free.
class IndependentRenders {
public:
  IndependentRenders(const char *self, int32_t count, int32_t frames) {
    for (int32_t i = 0; i < count; ++i) {
      // Close-on-exec: no child holds another's pipes, so each sees its own end.
      int out[2], go[2];
      if (pipe2(out, O_CLOEXEC) != 0) continue;
      if (pipe2(go, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        continue;
      }
      const pid_t pid = fork();
      if (pid == 0) {
        close(out[0]);
        close(go[1]);
        dup2(out[1], 1);
        dup2(go[0], 0);
        char arg[32];
        std::snprintf(arg, sizeof arg, "%d", frames);
        execl(self, self, "--alone", arg, static_cast<char *>(nullptr));
        _exit(127);
      }
      close(out[1]);
      close(go[0]);
      if (pid > 0) {
        Children.push_back({pid, out[0], go[1]});
      } else {
        close(out[0]);
        close(go[1]);
      }
    }
    Failed = Children.empty() || static_cast<int32_t>(Children.size()) != count;
    for (const Child &child : Children)
      Failed |= Line(child.Output) != "ready";
    Check();
  }
  ~IndependentRenders() {
    for (const Child &child : Children) {
      close(child.Go); // the end of the run
      close(child.Output);
      int status = 0;
      waitpid(child.Pid, &status, 0);
    }
  }
  double Round() {
    for (const Child &child : Children)
      Failed |= write(child.Go, "g", 1) != 1;
    double sum = 0;
    for (const Child &child : Children) {
      const std::string best = Line(child.Output);
      Failed |= best.empty();
      sum += std::atof(best.c_str());
    }
    // All have reported: each stops after its frame and says so.
    for (const Child &child : Children)
      Failed |= write(child.Go, "w", 1) != 1;
    for (const Child &child : Children)
      Failed |= Line(child.Output) != "waiting";
    Check();
    return sum / static_cast<double>(Children.size());
  }

private:
  struct Child {
    pid_t Pid;
    int Output, Go;
  };
  static std::string Line(int fd) {
    std::string text;
    char c;
    while (read(fd, &c, 1) == 1 && c != '\n')
      text += c;
    return text;
  }
  void Check() const {
    if (!Failed) return;
    std::fprintf(stderr, "an independent render failed\n");
    std::exit(1);
  }
  std::vector<Child> Children;
  bool Failed = false;
};

// One of the independent renders: at each word to go, reports its best of
// `frames` frames and renders on until told to wait; ends when its standard
// input closes.
int RenderAlone(int32_t frames) {
  Rig rig;
  rig.Frame(0);
  std::printf("ready\n");
  std::fflush(stdout);
  for (char word; read(0, &word, 1) == 1;) {
    if (word != 'g') return 1;
    double best = 1e30;
    for (int32_t f = 0; f < frames; ++f)
      best = std::min(best, rig.Frame(0).Frame);
    std::printf("%.3f\n", best);
    std::fflush(stdout);
    for (;;) {
      pollfd input{0, POLLIN, 0};
      if (poll(&input, 1, 0) != 0) break; // the others are done
      rig.Frame(0);
    }
    if (read(0, &word, 1) != 1) return 0;
    if (word != 'w') return 1;
    std::printf("waiting\n");
    std::fflush(stdout);
  }
  return 0;
}

// The frame's preparation alone (the snapshot's copy and every plane the
// rig's settings read) on the calling thread and in bands through service
// 968 on every processor, at sizes around the size from which the plug-in
// prepares in bands: best ms of each.
int PreparationTimes(int32_t rounds) {
  Rig rig;
  rig.Host.SetProcessorCount(Cores());
  const PreparationRunner bands{
      [](void *record, BandWorkerFunction worker, int32_t first, int32_t last, void *data) {
        return RunOnAllProcessors(static_cast<FilterRecord *>(record), worker, first, last, data);
      },
      &rig.Host.Record(), Cores(), 0, 0};
  std::printf("# the preparation alone, best ms of %d, thread counts interleaved\n", rounds);
  std::printf("%-12s %12s %12s %8s\n", "size", "one thread", "968, all", "ratio");
  for (int32_t side : {256, 512, 640, 724, 832, 1024, 1448, 2048}) {
    const std::vector<uint8_t> source = DrawBenchImage(side, side, rig.Host.Record().AlphaIndex);
    std::vector<uint8_t> snapshot(source.size());
    SourceSnapshot.Width = SourceSnapshot.Height = side;
    SourceSnapshot.Pixels = snapshot.data();
    double alone = 1e30, banded = 1e30;
    for (int32_t round = 0; round < rounds + 2; ++round)
      for (const PreparationRunner *runner :
           {static_cast<const PreparationRunner *>(nullptr), &bands}) {
        const double start = Now();
        PrepareFastFrame(rig.Host.Record().AlphaIndex, Settings, source.data(), runner);
        const double ms = Now() - start;
        ReleaseFastFrame();
        if (round < 2) continue; // warming up
        double &best = runner == nullptr ? alone : banded;
        best = std::min(best, ms);
      }
    std::printf("%4dx%-7d %12.3f %12.3f %8.2f\n", side, side, alone, banded, alone / banded);
  }
  SourceSnapshot.Pixels = nullptr;
  FreeFastFramePlanes();
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--preparation") == 0)
    return PreparationTimes(argc >= 3 ? std::max(1, std::atoi(argv[2])) : 20);
  if (argc == 4 && std::strcmp(argv[1], "--frames") == 0) {
    // For a profiler: FRAMES frames on THREADS processors (0: the host's
    // thread), each frame's wall and processor time.
    Rig rig;
    const int32_t threads = std::max(0, std::atoi(argv[2]));
    rig.Frame(threads);
    for (int32_t f = 0, n = std::max(1, std::atoi(argv[3])); f < n; ++f) {
      const std::clock_t used = std::clock();
      const double ms = rig.Frame(threads).Frame;
      std::printf("frame %d: %.2f ms, %.1f ms of processor time\n", f, ms,
                  1000.0 * static_cast<double>(std::clock() - used) / CLOCKS_PER_SEC);
    }
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--alone") == 0)
    return RenderAlone(std::max(1, std::atoi(argv[2])));
  int32_t rounds = 5;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
  const int32_t cores = Cores();
  std::vector<int32_t> counts = {0};
  for (int32_t n : {1, 2, 4, 8})
    if (n < cores) counts.push_back(n);
  counts.push_back(cores);

  Rig rig;
  // Warm up: pages, caches, the pool's threads and the processor's clock.
  for (int32_t n : counts)
    rig.Frame(n);
  rig.Frame(0);
  std::map<int32_t, std::vector<double>> frames, serial, calls;
  std::vector<double> bestCalls; // on all processors, the best of each call
  std::mt19937 rng(5);
  for (int32_t round = 0; round < rounds; ++round) {
    std::vector<int32_t> order = counts;
    std::shuffle(order.begin(), order.end(), rng);
    for (int32_t n : order) {
      const Rig::Times t = rig.Frame(n);
      frames[n].push_back(t.Frame);
      serial[n].push_back(t.Serial);
      calls[n].push_back(t.PreparationCalls);
      if (n != cores) continue;
      bestCalls.resize(std::max(bestCalls.size(), CallMs.size()), 1e30);
      for (size_t i = 0; i < CallMs.size(); ++i)
        bestCalls[i] = std::min(bestCalls[i], CallMs[i]);
    }
  }
  // The ceiling: one independent render on every processor at once, in
  // turns with this process's frames on all processors, so that both sides
  // of each round's ratio meet the same machine. Against the host's thread's
  // frame (the speed-ups' common baseline) it is a speed-up; against the
  // frames on all processors the baseline cancels: the ratio is the mean
  // independent frame over the processors' count times the plug-in's frame.
  constexpr int32_t CeilingFrames = 4;
  std::vector<double> together, beside, ratios;
  {
    IndependentRenders independent(argv[0], cores, CeilingFrames);
    for (int32_t round = 0; round < std::max(rounds, 3); ++round) {
      together.push_back(independent.Round());
      double own = 1e30;
      for (int32_t f = 0; f < CeilingFrames; ++f)
        own = std::min(own, rig.Frame(cores).Frame);
      beside.push_back(own);
      ratios.push_back(together.back() / (cores * own));
    }
  }
  const double alone = IndependentRenders(argv[0], 1, CeilingFrames).Round();

  auto best = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
  auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
  const double one = best(frames[0]);
  const double bestTogether = best(together);
  const double ceiling = cores * one / bestTogether;
  std::printf("# %dx%d, all four options and Raytracing; %d rounds, thread counts "
              "interleaved; ms a frame, best and worst\n",
              Width, Height, rounds);
  std::printf("%-22s %17s %17s %17s %9s\n", "processors", "frame ms", "serial ms", "in preparation",
              "speed-up");
  for (int32_t n : counts) {
    char name[32];
    if (n == 0)
      std::snprintf(name, sizeof name, "host's thread");
    else
      std::snprintf(name, sizeof name, "service 968, %d", n);
    std::printf("%-22s %8.1f-%-8.1f %8.2f-%-8.2f %8.2f-%-8.2f %9.2f\n", name, best(frames[n]),
                worst(frames[n]), best(serial[n]), worst(serial[n]), best(calls[n]),
                worst(calls[n]), one / best(frames[n]));
  }
  std::printf("on all processors, each call of service 968 in turn, best ms:");
  for (double ms : bestCalls)
    std::printf(" %.2f", ms);
  std::printf("\n");
  std::printf("the machine's ceiling: %d independent one-processor renders at once: %.2f "
              "(best ms a frame %.0f-%.0f together, %d frames in each of %zu rounds; "
              "%.0f for one such render alone)\n",
              cores, ceiling, bestTogether, worst(together), CeilingFrames, together.size(), alone);
  std::printf("in turns with them, on all processors: %.1f-%.1f ms a frame\n", best(beside),
              worst(beside));
  std::printf("speed-up on all processors against the ceiling: %.2f of the best frames, "
              "%.2f-%.2f round by round (goal 0.9)\n",
              bestTogether / (cores * best(beside)), best(ratios), worst(ratios));
  return 0;
}
