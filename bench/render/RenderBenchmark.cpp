// Speed of the plain render pass on one thread over a full-HD frame of
// opaque and soft-edged shapes on transparency, light at the centre, Falloff
// 1200, per option set; a memcpy of the same frame is the floor. State: the
// frame, drawn once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/RenderPass.h"

namespace {

constexpr int32_t FrameWidth = 1920;
constexpr int32_t FrameHeight = 1080;
constexpr double FramePixels = double(FrameWidth) * FrameHeight;

struct Frame {
  std::vector<uint8_t> Snapshot;
  std::vector<uint8_t> Host;
  FilterRecord Record{};
  ImageBlock Image{};
};

void PutPremultiplied(std::vector<uint8_t> &pixels, int32_t x, int32_t y, int32_t r, int32_t g,
                      int32_t b, int32_t alpha) {
  uint8_t *q = &pixels[(static_cast<size_t>(y) * FrameWidth + x) * 4];
  if (alpha <= q[3]) return; // the more opaque shape wins
  q[0] = static_cast<uint8_t>(r * alpha / 255);
  q[1] = static_cast<uint8_t>(g * alpha / 255);
  q[2] = static_cast<uint8_t>(b * alpha / 255);
  q[3] = static_cast<uint8_t>(alpha);
}

// Forty shapes placed by a fixed linear congruential sequence: hard-edged
// opaque rectangles and discs whose alpha falls off over a soft rim.
Frame &TheFrame() {
  static Frame frame = [] {
    Frame f;
    f.Snapshot.assign(static_cast<size_t>(FrameWidth) * FrameHeight * 4, 0);
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int32_t>((seed >> 8) % range);
    };
    for (int32_t shape = 0; shape < 40; ++shape) {
      const int32_t cx = next(FrameWidth), cy = next(FrameHeight);
      const int32_t size = 20 + next(110);
      const int32_t r = next(256), g = next(256), b = next(256);
      if (shape % 2 == 0) {
        for (int32_t y = cy - size / 2; y < cy + size / 2; ++y)
          for (int32_t x = cx - size; x < cx + size; ++x)
            if (x >= 0 && y >= 0 && x < FrameWidth && y < FrameHeight)
              PutPremultiplied(f.Snapshot, x, y, r, g, b, 255);
      } else {
        const double soft = 4.0 + next(30);
        for (int32_t y = cy - size; y <= cy + size; ++y)
          for (int32_t x = cx - size; x <= cx + size; ++x) {
            if (x < 0 || y < 0 || x >= FrameWidth || y >= FrameHeight) continue;
            const double d = std::sqrt(double(x - cx) * (x - cx) + double(y - cy) * (y - cy));
            double coverage = (size - d) / soft;
            if (coverage <= 0.0) continue;
            if (coverage > 1.0) coverage = 1.0;
            PutPremultiplied(f.Snapshot, x, y, r, g, b, static_cast<int32_t>(coverage * 255.0));
          }
      }
    }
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

enum Option : int64_t {
  Lighted = 1,
  Shaded = 2,
  Fade = 4,
  Haze = 8,
  Rays = 16,
  HighSampling3Size20 = 32
};

RenderSettings BenchSettings(int64_t options) {
  RenderSettings s{};
  s.Force = 20;
  s.Shadow = 10;
  s.SampleSize = 1;
  s.Falloff = 1200;
  s.FadeMultiplier = 1.0;
  s.Multiplier = 1.0;
  s.ShadeForce = 1.0;
  s.LightX = FrameWidth / 2;
  s.LightY = FrameHeight / 2;
  s.Lighten = (options & Lighted) != 0;
  s.Darken = (options & Shaded) != 0;
  s.DistanceFade = (options & Fade) != 0;
  s.Glow = (options & Haze) != 0;
  s.Rays = (options & Rays) != 0;
  if (options & HighSampling3Size20) {
    s.RenderMode = 1;
    s.SampleSize = 3;
    s.Shadow = 20;
  }
  // A warm ramp fading from white at the light.
  for (int32_t i = 0; i < RampEntries; ++i) {
    const int32_t alpha = 255 - i / 2;
    s.ColourRamp[i][0] = static_cast<uint8_t>(255 * alpha / 255);
    s.ColourRamp[i][1] = static_cast<uint8_t>((255 - i / 3) * alpha / 255);
    s.ColourRamp[i][2] = static_cast<uint8_t>((255 - i) * alpha / 255);
    s.ColourRamp[i][3] = static_cast<uint8_t>(alpha);
  }
  return s;
}

void BM_RenderBand(benchmark::State &state) {
  Frame &f = TheFrame();
  const RenderSettings settings = BenchSettings(state.range(0));
  SourceSnapshot.Width = FrameWidth;
  SourceSnapshot.Height = FrameHeight;
  SourceSnapshot.Pixels = f.Snapshot.data();
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(f.Host.data(), f.Snapshot.data(), f.Snapshot.size());
    RenderAborted.store(0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(RenderBand(&f.Record, &f.Image, settings, 0, FrameHeight - 1));
    benchmark::ClobberMemory();
  }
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

constexpr int64_t AllFour = Lighted | Shaded | Fade | Haze;

BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);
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
