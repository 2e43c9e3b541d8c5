// The benchmarks' drawn image: forty shapes from a fixed linear congruential
// sequence, opaque rectangles and discs with soft rims on transparency,
// premultiplied, placed for 1920×1080; at other sizes the places and sizes
// scale with the width. And their colour ramp. Owns no state.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "settings/RenderSettings.h"

inline std::vector<uint8_t> DrawBenchImage(int32_t width, int32_t height, int32_t alphaIndex) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  const int32_t scale = width >= 1920 ? width / 1920 : 1;
  auto put = [&](int32_t x, int32_t y, int32_t r, int32_t g, int32_t b, int32_t alpha) {
    uint8_t *q = &pixels[(static_cast<size_t>(y) * width + x) * 4];
    if (alpha <= q[alphaIndex]) return; // the more opaque shape wins
    const int32_t colour[3] = {r, g, b};
    for (int32_t k = 0, c = 0; k < 4; ++k)
      if (k != alphaIndex) q[k] = static_cast<uint8_t>(colour[c++] * alpha / 255);
    q[alphaIndex] = static_cast<uint8_t>(alpha);
  };
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % range);
  };
  const int32_t baseWidth = width / scale, baseHeight = height / scale;
  for (int32_t shape = 0; shape < 40; ++shape) {
    const int32_t cx = next(static_cast<uint32_t>(baseWidth)) * scale;
    const int32_t cy = next(static_cast<uint32_t>(baseHeight)) * scale;
    const int32_t size = (20 + next(110)) * scale;
    const int32_t r = next(256), g = next(256), b = next(256);
    if (shape % 2 == 0) {
      for (int32_t y = cy - size / 2; y < cy + size / 2; ++y)
        for (int32_t x = cx - size; x < cx + size; ++x)
          if (x >= 0 && y >= 0 && x < width && y < height) put(x, y, r, g, b, 255);
    } else {
      const double soft = (4.0 + next(30)) * scale;
      for (int32_t y = cy - size; y <= cy + size; ++y)
        for (int32_t x = cx - size; x <= cx + size; ++x) {
          if (x < 0 || y < 0 || x >= width || y >= height) continue;
          const double d = std::sqrt(double(x - cx) * (x - cx) + double(y - cy) * (y - cy));
          double coverage = (size - d) / soft;
          if (coverage <= 0.0) continue;
          if (coverage > 1.0) coverage = 1.0;
          put(x, y, r, g, b, static_cast<int32_t>(coverage * 255.0));
        }
    }
  }
  return pixels;
}

// A warm ramp fading from white at the light, premultiplied.
inline void FillBenchRamp(uint8_t (&ramp)[RampEntries][4]) {
  for (int32_t i = 0; i < RampEntries; ++i) {
    const int32_t alpha = 255 - i / 2;
    ramp[i][0] = static_cast<uint8_t>(255 * alpha / 255);
    ramp[i][1] = static_cast<uint8_t>((255 - i / 3) * alpha / 255);
    ramp[i][2] = static_cast<uint8_t>((255 - i) * alpha / 255);
    ramp[i][3] = static_cast<uint8_t>(alpha);
  }
}

// What every option-set benchmark starts from: no option on, the light at
// the centre, Falloff 1200 covering a full-HD frame, the warm ramp.
inline RenderSettings BenchBaseSettings(int32_t width, int32_t height) {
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
  return s;
}
