// The straight-alpha conversion every straight-alpha host shares: untouched
// pixels come back byte for byte, changed ones are divided out.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/StraightAlpha.h"

namespace {

TEST(StraightAlpha, UntouchedPixelsComeBackExactly) {
  // Every alpha with colours that premultiplying quantises, colour under
  // alpha 0 included, in the default host order and in RGBA.
  std::vector<uint8_t> original;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c : {0u, 1u, 77u, 128u, 201u, 255u})
      original.insert(original.end(), {uint8_t(c), uint8_t(255 - c), uint8_t(c / 3), uint8_t(a)});
  const size_t count = original.size() / 4;
  for (const char *orderText : {"BGRA", "RGBA", "ARGB"}) {
    standin::ChannelOrder order;
    ASSERT_TRUE(standin::ChannelOrder::Parse(orderText, order));
    std::vector<uint8_t> host(original.size()), back(original.size());
    standin::StraightToHost(original.data(), host.data(), count, order);
    standin::HostToStraight(host.data(), original.data(), back.data(), count, order);
    EXPECT_EQ(back, original) << orderText;
    // Without the original, colour hidden by alpha 0 is lost.
    standin::HostToStraight(host.data(), nullptr, back.data(), count, order);
    EXPECT_NE(back, original) << orderText;
  }
}

TEST(StraightAlpha, ChangedPixelsAreDividedOut) {
  const std::vector<uint8_t> original = {10, 20, 30, 0, 200, 100, 50, 128, 9, 9, 9, 255};
  standin::ChannelOrder rgba;
  ASSERT_TRUE(standin::ChannelOrder::Parse("RGBA", rgba));
  std::vector<uint8_t> lit = {40, 40, 40, 64, 101, 50, 25, 128, 9, 9, 9, 255};
  std::vector<uint8_t> back(original.size());
  standin::HostToStraight(lit.data(), original.data(), back.data(), 3, rgba);
  // (40 * 255 + 32) / 64 = 159; the second pixel's premultiplied form was
  // 100, 50, 25: 101 → (101 * 255 + 64) / 128 = 201, 50 → 100, 25 → 50.
  const std::vector<uint8_t> expected = {159, 159, 159, 64, 201, 100, 50, 128, 9, 9, 9, 255};
  EXPECT_EQ(back, expected);
  // In place over the original gives the same.
  std::vector<uint8_t> inPlace = original;
  standin::HostToStraight(lit.data(), inPlace.data(), inPlace.data(), 3, rgba);
  EXPECT_EQ(inPlace, expected);
}

} // namespace
