// Fixed families of inputs for the logarithm's tests: the renderer's own
// squared distances plus one, and sweeps over the whole range of doubles.
// Owns no state; every family is the same sequence on every target.
#pragma once

#include <bit>
#include <cstdint>

namespace logtest {

// d^2 + 1 for every offset (dx, dy) from 0 to width by 0 to height pixels in
// steps of `step` pixels (1 for integer distances, 0.5 for half-pixel ones),
// computed as the render pass computes it.
template <typename Visit>
void ForEachDistanceInput(double width, double height, double step, Visit visit) {
  const int32_t columns = static_cast<int32_t>(width / step);
  const int32_t rows = static_cast<int32_t>(height / step);
  for (int32_t j = 0; j <= rows; ++j)
    for (int32_t i = 0; i <= columns; ++i) {
      const double offsetX = i * step;
      const double offsetY = j * step;
      visit(offsetX * offsetX + offsetY * offsetY + 1.0);
    }
}

// Every `stride`-th integer from 1 up to and including `last`.
template <typename Visit> void ForEachInteger(uint64_t last, uint64_t stride, Visit visit) {
  for (uint64_t n = 1; n <= last; n += stride)
    visit(static_cast<double>(n));
}

// `count` doubles whose bit patterns are evenly spaced from `first` to
// `last` (both finite and of the same sign), so that every binade between
// them gets its share, fractions included.
template <typename Visit>
void ForEachBitPattern(double first, double last, uint64_t count, Visit visit) {
  const uint64_t lo = std::bit_cast<uint64_t>(first);
  const uint64_t hi = std::bit_cast<uint64_t>(last);
  const uint64_t span = hi - lo;
  for (uint64_t n = 0; n < count; ++n) {
    // lo + span * n / (count - 1) without overflow: span < 2^63, count < 2^32.
    const uint64_t q = span / (count - 1);
    const uint64_t r = span % (count - 1);
    const uint64_t offset = q * n + (r * n) / (count - 1);
    visit(std::bit_cast<double>(lo + offset));
  }
}

// Pseudo-random doubles, a fixed sequence: uniform bit patterns over all
// positive finite doubles, subnormals included.
template <typename Visit> void ForEachRandomPositive(uint64_t count, Visit visit) {
  uint64_t state = 0x9E3779B97F4A7C15u;
  for (uint64_t n = 0; n < count; ++n) {
    // SplitMix64.
    state += 0x9E3779B97F4A7C15u;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    z ^= z >> 31;
    const uint64_t bits = z % 0x7FF0000000000000u;
    visit(std::bit_cast<double>(bits));
  }
}

} // namespace logtest
