// A self-timed fast pass benchmark that needs no benchmark library, so that
// it builds for 32-bit Windows (run under wine) and against an older
// checkout of the render code: one full-HD frame of each option set on the
// calling thread, each pixel path the processor runs (where the build has
// them), the plain pass and one frame copy for scale. Prints one line per
// measurement, the fastest and the median of the rounds, in milliseconds.
//   fastpass_times [ROUNDS] [plain] [CASE...]
// (CASE: part of an option set's name, or =NAME for that one set alone)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/common/BenchCases.h"
#include "render/FastRenderPass.h"
#if defined(SOLVANE_PIXEL_PATHS)
#include "render/fast/PixelPaths.h"
#endif

namespace {

constexpr int32_t Width = 1920, Height = 1080, AlphaIndex = 3;

struct Rig {
  std::vector<uint8_t> Source = DrawBenchImage(Width, Height, AlphaIndex);
  std::vector<uint8_t> Target = Source;
  ImageBlock Image{Width, Height, 0, nullptr};
  FastScratch Scratch{};
  RenderJob Job;
};

template <class Step> void Report(const char *what, const char *path, int32_t rounds, Step step) {
  std::vector<double> ms;
  for (int32_t r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    step();
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-30s %-8s min %9.3f ms  median %9.3f ms\n", what, path, ms.front(),
              ms[ms.size() / 2]);
  std::fflush(stdout);
}

void RenderOnce(Rig &rig, const RenderSettings &s, bool fast) {
  std::memcpy(rig.Target.data(), rig.Source.data(), rig.Source.size());
  if (fast) {
    // The per-frame preparation is part of the fast pass's cost.
    PrepareFastFrame(rig.Scratch, rig.Job.Snapshot, AlphaIndex, s);
    rig.Job.Settings = s;
    RenderBandFast(rig.Job, 0, Height - 1);
    ReleaseFastFrame(rig.Scratch);
  } else {
    rig.Job.Settings = s;
    RenderBand(rig.Job, 0, Height - 1);
  }
}

} // namespace

int main(int argc, char **argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  bool plain = false;
  std::vector<const char *> only;
  for (int32_t i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "plain") == 0)
      plain = true;
    else
      only.push_back(argv[i]);
  }
  auto chosen = [&](int32_t c) {
    if (only.empty()) return true;
    for (const char *name : only) {
      if (name[0] == '=' ? std::strcmp(BenchCaseNames[c], name + 1) == 0
                         : std::strstr(BenchCaseNames[c], name) != nullptr)
        return true;
    }
    return false;
  };
  Rig rig;
  rig.Image.Pixels = rig.Target.data();
  rig.Job.Snapshot = ImageBlock{Width, Height, 0, rig.Source.data()};
  rig.Job.Target = &rig.Image;
  rig.Job.AlphaIndex = AlphaIndex;
  rig.Job.Fast = &rig.Scratch;

  Report("Copy", "-", rounds * 4,
         [&] { std::memcpy(rig.Target.data(), rig.Source.data(), rig.Source.size()); });
  for (int32_t c = 0; c < BenchCaseCount; ++c) {
    if (!chosen(c)) continue;
    const RenderSettings s = BenchSettings(static_cast<BenchCase>(c), Width, Height);
    RenderOnce(rig, s, true); // warm
#if defined(SOLVANE_PIXEL_PATHS)
    const PixelPath paths[] = {PixelPath::Scalar, PixelPath::Sse2, PixelPath::Avx2};
    const char *const names[] = {"scalar", "SSE2", "AVX2"};
    for (int32_t p = 0; p < 3; ++p) {
      if (!PixelPathAvailable(paths[p])) continue;
      ForcePixelPath(paths[p]);
      Report(BenchCaseNames[c], names[p], rounds, [&] { RenderOnce(rig, s, true); });
    }
    ForcePixelPath(PixelPath::Automatic);
#else
    Report(BenchCaseNames[c], "fast", rounds, [&] { RenderOnce(rig, s, true); });
#endif
    if (plain) Report(BenchCaseNames[c], "plain", 1, [&] { RenderOnce(rig, s, false); });
  }
  FreeFastFramePlanes(rig.Scratch);
  return 0;
}
