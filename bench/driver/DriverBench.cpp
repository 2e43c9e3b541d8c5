// Frames rendered as the host renders them: PI_Work on a 1920×1080 image of
// opaque and soft-edged shapes, all four options and Raytracing, the falloff
// circle covering the frame. On one processor (the pass on the host's
// thread) and through service 968 with 1, 2, 4, 8 and every processor, the
// thread counts interleaved round after round after frames that warm up;
// the serial part of each frame (all but the render's own call of service
// 968); and the machine's ceiling in the same run: as many independent
// one-processor renders at once, each in a process of its own. Self-timed.
// Owns the session and the measured times of the run.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "bench/common/BenchImage.h"
#include "frame/PluginState.h"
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
int32_t ServiceCalls = 0;
int32_t SOLVANE_CDECL TimedDispatch(FilterRecord *record, int32_t service, HostWord *block) {
  if (service != ServiceRunOnAllProcessors)
    return standin::HostSession::Dispatch(record, service, block);
  const double start = Now();
  const int32_t result = standin::HostSession::Dispatch(record, service, block);
  LastServiceMs = Now() - start;
  ServiceMs += LastServiceMs;
  ++ServiceCalls;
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
    LastServiceMs = ServiceMs = 0;
    ServiceCalls = 0;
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

// `count` processes at once, each rendering `frames` frames on one
// processor; the wall time until the last is done.
double IndependentRenders(const char *self, int32_t count, int32_t frames) {
  const double start = Now();
  std::vector<pid_t> children;
  for (int32_t i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      char arg[32];
      std::snprintf(arg, sizeof arg, "%d", frames);
      execl(self, self, "--alone", arg, static_cast<char *>(nullptr));
      _exit(127);
    }
    if (pid > 0) children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "an independent render failed\n");
      std::exit(1);
    }
  }
  return Now() - start;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--alone") == 0) {
    Rig rig;
    for (int32_t f = std::atoi(argv[2]); f > 0; --f)
      rig.Frame(0);
    return 0;
  }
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
  std::mt19937 rng(5);
  for (int32_t round = 0; round < rounds; ++round) {
    std::vector<int32_t> order = counts;
    std::shuffle(order.begin(), order.end(), rng);
    for (int32_t n : order) {
      const Rig::Times t = rig.Frame(n);
      frames[n].push_back(t.Frame);
      serial[n].push_back(t.Serial);
      calls[n].push_back(t.PreparationCalls);
    }
  }
  // The ceiling: one independent render alone, then one on every processor.
  constexpr int32_t CeilingFrames = 3;
  const double alone = IndependentRenders(argv[0], 1, CeilingFrames);
  const double together = IndependentRenders(argv[0], cores, CeilingFrames);
  const double ceiling = cores * alone / together;

  auto best = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
  auto worst = [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); };
  const double one = best(frames[0]);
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
  std::printf("the machine's ceiling: %d independent one-processor renders at once: %.2f "
              "(%.0f ms alone, %.0f ms together, %d frames each)\n",
              cores, ceiling, alone, together, CeilingFrames);
  std::printf("speed-up on all processors against the ceiling: %.2f (goal 0.9)\n",
              one / best(frames[cores]) / ceiling);
  return 0;
}
