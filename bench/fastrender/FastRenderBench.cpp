// Fast against plain render pass, side by side in one run, one core: the
// drawn image at 1920×1080 and 3840×2160, light at the centre, Falloff 1200,
// the fast pass on each pixel path the processor runs (scalar, SSE2, AVX2),
// and one copy of the frame for scale. Prints the ratios at the end and the
// fast pass's extra memory per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/common/BenchCases.h"
#include "bench/common/BenchImage.h"
#include "render/FastRenderPass.h"
#include "render/fast/FastFrameData.h"
#include "render/fast/PixelPaths.h"

namespace {

// Registers a run for each option set, frame size and available pixel path, lets the library time
// them, then looks the times up again by name to print ratios. RenderFrame and CopyFrame share the
// buffers cached by FrameOf, so runs of one size start from the same source image. RatioReporter
// keeps the times as the library reports them; main reads them back through NameOf and TimeOf,
// which must spell a run's name as the library builds it from the registered arguments.
constexpr int32_t AlphaIndex = 3;

struct Frame {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Source, Target;
};

// Draws the image on the first request for a size and hands out the same buffers afterwards. The
// key holds the width in its upper 32 bits and the height in its lower, so 1920 x 1080 and 1080 x
// 1920 stay apart. Elements of a std::map do not move, so a reference stays valid when another
// size is added.
Frame &FrameOf(int32_t width, int32_t height) {
  static std::map<int64_t, Frame> frames;
  Frame &f = frames[static_cast<int64_t>(width) << 32 | height];
  if (f.Source.empty()) {
    f.Width = width;
    f.Height = height;
    f.Source = DrawBenchImage(width, height, AlphaIndex);
    f.Target = f.Source;
  }
  return f;
}

// range(3): the pixel path of the fast pass, or -1 for the plain pass.
void RenderFrame(benchmark::State &state) {
  const BenchCase c = static_cast<BenchCase>(state.range(0));
  const bool fast = state.range(3) >= 0;
  if (fast) ForcePixelPath(static_cast<PixelPath>(state.range(3)));
  const int32_t width = static_cast<int32_t>(state.range(1));
  const int32_t height = static_cast<int32_t>(state.range(2));
  Frame &f = FrameOf(width, height);
  const RenderSettings settings = BenchSettings(c, width, height);
  ImageBlock image{width, height, 0, f.Target.data()};
  FastScratch scratch{};
  RenderJob job;
  job.Snapshot = ImageBlock{width, height, 0, f.Source.data()};
  job.Target = &image;
  job.Settings = settings;
  job.AlphaIndex = AlphaIndex;
  // The job holds the address of scratch, so what each PrepareFastFrame in the loop puts there
  // reaches the pass without rebuilding the job.
  job.Fast = &scratch;
  size_t extra = 0;
  for (auto _ : state) {
    // Target still holds the previous iteration's output. The source is copied back with the clock
    // stopped, so the copy does not count towards the pass.
    state.PauseTiming();
    std::memcpy(f.Target.data(), f.Source.data(), f.Source.size());
    state.ResumeTiming();
    if (fast) {
      // The per-frame preparation is part of the fast pass's cost.
      if (!PrepareFastFrame(scratch, job.Snapshot, AlphaIndex, settings))
        state.SkipWithError("PrepareFastFrame failed");
      // Read before ReleaseFastFrame, while the frame's preparation is still held.
      extra = scratch.Frame.Bytes;
      RenderBandFast(job, 0, height - 1);
      ReleaseFastFrame(scratch);
    } else {
      RenderBand(job, 0, height - 1);
    }
    benchmark::DoNotOptimize(f.Target.data());
  }
  FreeFastFramePlanes(scratch);
  // The forced path is not part of the job, so without this it would carry over into whatever runs
  // next.
  ForcePixelPath(PixelPath::Automatic);
  // The library multiplies the value by the iterations and divides by the time: a full-HD frame is
  // 2.0736 Mpixel, so 20 ms a frame gives about 104 Mpixel/s.
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(width) * height / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  if (fast) {
    state.counters["extra_bytes"] = static_cast<double>(extra);
    state.counters["extra_images"] = static_cast<double>(extra) / (f.Source.size());
  }
}

void CopyFrame(benchmark::State &state) {
  Frame &f = FrameOf(static_cast<int32_t>(state.range(1)), static_cast<int32_t>(state.range(2)));
  for (auto _ : state) {
    std::memcpy(f.Target.data(), f.Source.data(), f.Source.size());
    benchmark::DoNotOptimize(f.Target.data());
  }
}

// Collects each run's time so that the ratios close the report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Stores times by full run name, a later report of the same name replacing the earlier one. They
  // come in each run's own unit; all runs here are registered in milliseconds, so they divide
  // directly. The base call still prints the usual table.
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

// Paths and PathNames are matched by index, and main's closing loop counts to 3 over both, so the
// three must change together.
const PixelPath Paths[] = {PixelPath::Scalar, PixelPath::Sse2, PixelPath::Avx2};
const char *const PathNames[] = {"scalar", "SSE2", "AVX2"};

std::string NameOf(const char *kind, int64_t c, const int64_t size[2], int64_t path) {
  char name[96];
  std::snprintf(name, sizeof name, "%s/%lld/%lld/%lld/%lld", kind, static_cast<long long>(c),
                static_cast<long long>(size[0]), static_cast<long long>(size[1]),
                static_cast<long long>(path));
  return name;
}

// The library appends "/iterations:5" to a run with a fixed iteration count, so a name also
// matches when a slash follows it. Requiring the slash keeps a path of 1 from matching 10. Returns
// 0 if the run was not reported, for instance when a filter left it out.
double TimeOf(const RatioReporter &reporter, const std::string &name) {
  for (const auto &[run, time] : reporter.times)
    if (run == name || run.rfind(name + "/", 0) == 0) return time;
  return 0.0;
}

} // namespace

int main(int argc, char **argv) {
  const int64_t sizes[][2] = {{1920, 1080}, {3840, 2160}};
  for (const auto &size : sizes) {
    // The zeros only fill places, so that width and height sit at range(1) and range(2) as they do
    // for RenderFrame.
    benchmark::RegisterBenchmark("Copy", CopyFrame)
        ->Args({0, size[0], size[1], 0})
        ->Unit(benchmark::kMillisecond);
    for (int64_t c = 0; c < BenchCaseCount; ++c) {
      // These two sets get a single plain iteration instead of 5; their fast runs keep 5.
      const bool heavy = c == RaysAll || c == HighQualityAll;
      benchmark::RegisterBenchmark("Plain", RenderFrame)
          ->Args({c, size[0], size[1], -1})
          ->Iterations(heavy ? 1 : 5)
          ->Unit(benchmark::kMillisecond);
      for (PixelPath path : Paths) {
        if (!PixelPathAvailable(path)) continue;
        const int64_t p = static_cast<int64_t>(path);
        benchmark::RegisterBenchmark("Fast", RenderFrame)
            ->Args({c, size[0], size[1], p})
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nplain time / fast time per pixel path, one core; fast time / one frame copy:\n");
  for (const auto &size : sizes) {
    const double copy = TimeOf(reporter, NameOf("Copy", 0, size, 0));
    for (int64_t c = 0; c < BenchCaseCount; ++c) {
      const double plain = TimeOf(reporter, NameOf("Plain", c, size, -1));
      // Without a plain time there is nothing to compare with, so the whole row is dropped.
      if (plain <= 0) continue;
      std::printf("  %lldx%lld %-30s", static_cast<long long>(size[0]),
                  static_cast<long long>(size[1]), BenchCaseNames[c]);
      for (int32_t i = 0; i < 3; ++i) {
        const double fast = TimeOf(reporter, NameOf("Fast", c, size, int64_t(Paths[i])));
        // Plain 100 ms, fast 8 ms and copy 2 ms print as 12.50x (4.0 copies). A path that did not
        // run leaves no column.
        if (fast > 0)
          std::printf("  %s %6.2fx (%5.1f copies)", PathNames[i], plain / fast,
                      copy > 0 ? fast / copy : 0.0);
      }
      std::printf("\n");
    }
  }
  benchmark::Shutdown();
  return 0;
}
