// The benchmark's drawn image: opaque discs and bars with soft edges on
// transparency, premultiplied, drawn from a fixed seed so that every run
// renders the same pixels. Owns no state.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Blends forty shapes in turn over a transparent buffer, each later one on top of what is already
// there. Places scale with both dimensions but sizes with the width alone, and every random draw
// comes from one sequence, so adding, dropping or reordering a draw changes all the shapes after
// it.
inline std::vector<uint8_t> DrawBenchImage(int32_t width, int32_t height, int32_t alphaIndex) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  uint32_t seed = 20261222u;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits over 2^24 give a value from 0 up to but not including 1, so centres stay
    // inside the image.
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  const double scale = width / 1920.0;
  for (int32_t shape = 0; shape < 40; ++shape) {
    const double cx = next() * width, cy = next() * height;
    const double radius = (20.0 + next() * 110.0) * scale;
    const double soft = (1.0 + next() * 12.0) * scale;
    const bool bar = shape % 3 == 2;
    const double colour[3] = {next(), next(), next()};
    const int32_t x0 = static_cast<int32_t>(std::fmax(0.0, cx - radius - soft));
    const int32_t x1 = static_cast<int32_t>(std::fmin(width - 1.0, cx + radius + soft));
    const int32_t y0 = static_cast<int32_t>(std::fmax(0.0, cy - radius - soft));
    const int32_t y1 = static_cast<int32_t>(std::fmin(height - 1.0, cy + radius + soft));
    for (int32_t y = y0; y <= y1; ++y) {
      for (int32_t x = x0; x <= x1; ++x) {
        // Tripling the vertical distance makes a bar a third as high as wide, its upper and lower
        // rims equally thinner.
        const double inside = bar ? radius - std::fmax(std::fabs(x - cx), 3.0 * std::fabs(y - cy))
                                  : radius - std::hypot(x - cx, y - cy);
        // Half coverage falls on the outline: with soft 4, inside 2 gives 6 / 8 = 0.75.
        double coverage = (inside + soft) / (2.0 * soft);
        if (coverage <= 0.0) continue;
        if (coverage > 1.0) coverage = 1.0;
        uint8_t *p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        const double below = p[alphaIndex] / 255.0;
        const double alpha = coverage + below * (1.0 - coverage);
        int32_t c = 0;
        for (int32_t k = 0; k < 4; ++k) {
          if (k == alphaIndex) continue;
          // The stored colour already carries its alpha, so it is only scaled by what the shape
          // leaves uncovered.
          const double value = colour[c++] * coverage * 255.0 + p[k] * (1.0 - coverage);
          p[k] = static_cast<uint8_t>(value);
        }
        p[alphaIndex] = static_cast<uint8_t>(alpha * 255.0);
      }
    }
  }
  return pixels;
}
