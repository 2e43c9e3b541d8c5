// Speed of the plain render pass on one thread over a full-HD frame of
// opaque and soft-edged shapes on transparency, light at the centre, Falloff
// 1200, per option set; a memcpy of the same frame is the floor. State: the
// frame, drawn once.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/common/BenchImage.h"
#include "plugin/HostRenderCalls.h"
#include "render/RenderPass.h"

namespace {

// Times RenderBand over one shared frame, with the option set passed to the library as a single
// integer of bits. TheFrame builds the pixels on first use, BenchSettings turns the bits into
// settings, and BM_RenderBand lights Host afresh from Snapshot in each iteration. BM_MemcpyFloor
// times that same restoring copy by itself.
constexpr int32_t FrameWidth = 1920;
constexpr int32_t FrameHeight = 1080;
constexpr double FramePixels = double(FrameWidth) * FrameHeight;

struct Frame {
  std::vector<uint8_t> Snapshot;
  std::vector<uint8_t> Host;
  FilterRecord Record{};
  ImageBlock Image{};
};

Frame &TheFrame() {
  static Frame frame = [] {
    Frame f;
    f.Snapshot = DrawBenchImage(FrameWidth, FrameHeight, 3);
    f.Host = f.Snapshot;
    f.Record.RedIndex = 0;
    f.Record.GreenIndex = 1;
    f.Record.BlueIndex = 2;
    f.Record.AlphaIndex = 3;
    f.Image.Width = FrameWidth;
    f.Image.Height = FrameHeight;
    f.Image.Pixels = f.Host.data();
    f.Record.Image = &f.Image;
    return f;
  }();
  return frame;
}

// Each option is one bit, so a benchmark argument can carry any combination: 5 is Lighted with
// Fade.
enum Option : int64_t {
  Lighted = 1,
  Shaded = 2,
  Fade = 4,
  Haze = 8,
  Rays = 16,
  HighSampling3Size20 = 32
};

RenderSettings BenchSettings(int64_t options) {
  RenderSettings s = BenchBaseSettings(FrameWidth, FrameHeight);
  s.Lighten = (options & Lighted) != 0;
  s.Darken = (options & Shaded) != 0;
  s.DistanceFade = (options & Fade) != 0;
  s.Glow = (options & Haze) != 0;
  s.Rays = (options & Rays) != 0;
  // This one bit changes three settings together; without it they keep their values from
  // BenchBaseSettings.
  if (options & HighSampling3Size20) {
    s.RenderMode = 1;
    s.SampleSize = 3;
    s.Shadow = 20;
  }
  return s;
}

void BM_RenderBand(benchmark::State &state) {
  Frame &f = TheFrame();
  const RenderSettings settings = BenchSettings(state.range(0));
  RenderJob job;
  job.Snapshot = ImageBlock{FrameWidth, FrameHeight, 0, f.Snapshot.data()};
  job.Target = &f.Image;
  job.Settings = settings;
  job.AlphaIndex = f.Record.AlphaIndex;
  UseHostRenderCalls(job, &f.Record);
  for (auto _ : state) {
    // Host holds the last pass's output, so it is restored from Snapshot outside the measured
    // time.
    state.PauseTiming();
    std::memcpy(f.Host.data(), f.Snapshot.data(), f.Snapshot.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(RenderBand(job, 0, FrameHeight - 1));
    // Makes the compiler treat the pixels as read, so that the writes to them cannot be dropped.
    benchmark::ClobberMemory();
  }
  // Reported as a rate although the name does not say so: 2.0736 Mpixel per iteration, so 100
  // iterations in 2 s show about 104 per second.
  state.counters["Mpixel"] =
      benchmark::Counter(FramePixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_MemcpyFloor(benchmark::State &state) {
  Frame &f = TheFrame();
  for (auto _ : state) {
    std::memcpy(f.Host.data(), f.Snapshot.data(), f.Snapshot.size());
    benchmark::ClobberMemory();
  }
  state.counters["Mpixel"] =
      benchmark::Counter(FramePixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The bits add up to 15, so the report shows options:15 for this set, options:31 with Rays and
// options:47 with HighSampling3Size20.
constexpr int64_t AllFour = Lighted | Shaded | Fade | Haze;

BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);
// UseRealTime bases the iteration count and the Mpixel rate on wall-clock time; the memcpy floor
// keeps the library's default, CPU time.
BENCHMARK(BM_RenderBand)
    ->ArgName("options")
    ->Arg(Lighted)
    ->Arg(Shaded)
    ->Arg(Fade)
    ->Arg(Haze)
    ->Arg(AllFour)
    ->Arg(AllFour | Rays)
    ->Arg(AllFour | HighSampling3Size20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
