// One digest of the logarithm's bits over a fixed grid of inputs, the same
// constant on every target: a target whose arithmetic or compiler rounds one
// result differently fails here before it can move a rendered byte.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "render/Logarithm.h"
#include "tests/logarithm/LogarithmInputs.h"

namespace {

using namespace logtest;

struct Digest {
  uint64_t Hash = 0xCBF29CE484222325u; // FNV-1a 64 offset basis
  uint64_t Count = 0;

  // The result's eight bytes, least significant first.
  void operator()(double x) {
    uint64_t bits = std::bit_cast<uint64_t>(NaturalLog(x));
    for (int b = 0; b < 8; ++b, bits >>= 8) {
      Hash ^= bits & 0xFFu;
      Hash *= 0x100000001B3u;
    }
    ++Count;
  }
};

TEST(NaturalLogDigest, SameBitsOnEveryTarget) {
  Digest digest;
  // The render pass's own inputs: half-pixel offsets of a 1280 x 720 frame.
  ForEachDistanceInput(1280.0, 720.0, 0.5, [&](double x) { digest(x); });
  // Integers and fractions above the frame's reach, and every binade.
  ForEachBitPattern(1.0, 0x1.0p64, 600000, [&](double x) { digest(x); });
  ForEachBitPattern(0x1.fffffp-1, 0x1.00001p+0, 200000, [&](double x) { digest(x); });
  ForEachRandomPositive(400000, [&](double x) { digest(x); });

  std::printf("digest of %llu results: 0x%016" PRIX64 "\n",
              static_cast<unsigned long long>(digest.Count), digest.Hash);
  EXPECT_EQ(digest.Count, 2561 * 1441u + 600000u + 200000u + 400000u);
  EXPECT_EQ(digest.Hash, 0xA52864EB543F7904u);
}

} // namespace
