// Fast against plain render pass, side by side in one run, one core: the
// drawn image at 1920×1080 and 3840×2160, light at the centre, Falloff 1200.
// Prints each pair's ratio and the fast pass's extra memory per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/common/BenchImage.h"
#include "render/FastRenderPass.h"
#include "render/fast/FastFrameData.h"

namespace {

constexpr int32_t AlphaIndex = 3;

enum Case { RaysAll, HighQualityAll, FadeAlone, HazeAlone };
const char *const CaseNames[] = {"AllFour+Raytracing", "AllFour+High,Sampling3,Size20", "FadeAlone",
                                 "VolumicHazeAlone"};

// The plain pass's benchmark settings: stored defaults, Sampling 1, a warm
// ramp fading from white at the light.
RenderSettings BenchSettings(Case c, int32_t width, int32_t height) {
  RenderSettings s{};
  s.Force = 20;
  s.Shadow = 10;
  s.SampleSize = 1;
  s.Falloff = 1200;
  s.FadeMultiplier = 1.0;
  s.Multiplier = 1.0;
  s.ShadeForce = 1.0;
  s.LightX = width / 2;
  s.LightY = height / 2;
  FillBenchRamp(s.ColourRamp);
  const bool all = c == RaysAll || c == HighQualityAll;
  s.Lighten = all;
  s.Darken = all;
  s.Glow = all || c == HazeAlone;
  s.DistanceFade = all || c == FadeAlone;
  s.Rays = c == RaysAll;
  if (c == HighQualityAll) {
    s.RenderMode = 1;
    s.SampleSize = 3;
    s.Shadow = 20;
  }
  return s;
}

struct Frame {
  int32_t Width = 0, Height = 0;
  std::vector<uint8_t> Source, Target;
};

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

void RenderFrame(benchmark::State &state, bool fast) {
  const Case c = static_cast<Case>(state.range(0));
  const int32_t width = static_cast<int32_t>(state.range(1));
  const int32_t height = static_cast<int32_t>(state.range(2));
  Frame &f = FrameOf(width, height);
  const RenderSettings settings = BenchSettings(c, width, height);
  FilterRecord record{};
  record.RedIndex = 0;
  record.GreenIndex = 1;
  record.BlueIndex = 2;
  record.AlphaIndex = AlphaIndex;
  ImageBlock image{width, height, 0, f.Target.data()};
  SourceSnapshot = ImageBlock{width, height, 0, f.Source.data()};
  size_t extra = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(f.Target.data(), f.Source.data(), f.Source.size());
    state.ResumeTiming();
    if (fast) {
      // The per-frame preparation is part of the fast pass's cost.
      if (!PrepareFastFrame(AlphaIndex, settings)) state.SkipWithError("PrepareFastFrame failed");
      extra = FastFrame.Bytes;
      RenderBandFast(&record, &image, settings, 0, height - 1);
      ReleaseFastFrame();
    } else {
      RenderBand(&record, &image, settings, 0, height - 1);
    }
    benchmark::DoNotOptimize(f.Target.data());
  }
  SourceSnapshot = ImageBlock{0, 0, 0, nullptr};
  state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(width) * height / 1e6,
                                                  benchmark::Counter::kIsIterationInvariantRate);
  if (fast) {
    state.counters["extra_bytes"] = static_cast<double>(extra);
    state.counters["extra_images"] = static_cast<double>(extra) / (f.Source.size());
  }
}

void Plain(benchmark::State &state) { RenderFrame(state, false); }
void Fast(benchmark::State &state) { RenderFrame(state, true); }

// Collects each run's time so that the pairs' ratios close the report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv) {
  const int64_t sizes[][2] = {{1920, 1080}, {3840, 2160}};
  for (const auto &size : sizes) {
    for (int64_t c = RaysAll; c <= HazeAlone; ++c) {
      const int64_t heavy = c == RaysAll || c == HighQualityAll;
      const int64_t plainIterations = heavy ? 1 : 5;
      benchmark::RegisterBenchmark("Plain", Plain)
          ->Args({c, size[0], size[1]})
          ->Iterations(plainIterations)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("Fast", Fast)
          ->Args({c, size[0], size[1]})
          ->Iterations(5)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nplain time / fast time, one core (goals: rays 5, high quality 3, fade and "
              "haze 2):\n");
  for (const auto &size : sizes) {
    for (int64_t c = RaysAll; c <= HazeAlone; ++c) {
      char suffix[64];
      std::snprintf(suffix, sizeof suffix, "/%lld/%lld/%lld/iterations:", static_cast<long long>(c),
                    static_cast<long long>(size[0]), static_cast<long long>(size[1]));
      double plain = 0, fast = 0;
      for (const auto &[name, time] : reporter.times) {
        if (name.find(suffix) == std::string::npos) continue;
        if (name.rfind("Plain", 0) == 0) plain = time;
        if (name.rfind("Fast", 0) == 0) fast = time;
      }
      if (plain > 0 && fast > 0)
        std::printf("  %lldx%lld %-32s %6.2fx\n", static_cast<long long>(size[0]),
                    static_cast<long long>(size[1]), CaseNames[c], plain / fast);
    }
  }
  benchmark::Shutdown();
  return 0;
}
