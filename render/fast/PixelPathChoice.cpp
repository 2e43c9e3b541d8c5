// Which build of the pixel formula the bands run: the widest the processor
// has, unless a test, the fuzz target or the benchmark forces another.
// Owns ForcedPath.
#include <atomic>

#include "render/fast/PixelPaths.h"

namespace {

std::atomic<int32_t> ForcedPath{static_cast<int32_t>(PixelPath::Automatic)};

bool ProcessorHasAvx2() {
  // Also false where the system does not save the wide registers.
  return __builtin_cpu_supports("avx2") != 0;
}

} // namespace

bool PixelPathAvailable(PixelPath path) { return path != PixelPath::Avx2 || ProcessorHasAvx2(); }

void ForcePixelPath(PixelPath path) {
  if (PixelPathAvailable(path))
    ForcedPath.store(static_cast<int32_t>(path), std::memory_order_relaxed);
}

PixelPath ChosenPixelPath() {
  const auto forced = static_cast<PixelPath>(ForcedPath.load(std::memory_order_relaxed));
  if (forced != PixelPath::Automatic) return forced;
  return ProcessorHasAvx2() ? PixelPath::Avx2 : PixelPath::Sse2;
}

PixelPath ChosenPixelPathForRows(bool probesPixelByPixel) {
  // In the 32-bit build the probe function runs half as long again when the
  // AVX2 rows call it as when the SSE2 rows do (measured under wine, a frame
  // of all four in High quality), and those rows spend nearly all their time
  // in it.
  const bool forced =
      static_cast<PixelPath>(ForcedPath.load(std::memory_order_relaxed)) != PixelPath::Automatic;
  if (!forced && sizeof(void *) == 4 && probesPixelByPixel) return PixelPath::Sse2;
  return ChosenPixelPath();
}

const PixelPathBuild &PixelPathBuildOf(PixelPath path) {
  if (path == PixelPath::Automatic || !PixelPathAvailable(path)) path = ChosenPixelPath();
  switch (path) {
  case PixelPath::Scalar: return ScalarPixels;
  case PixelPath::Avx2: return Avx2Pixels;
  default: return Sse2Pixels;
  }
}
