// The straight-alpha conversion every straight-alpha host shares: untouched
// pixels come back byte for byte, changed ones are divided out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostkit/StraightAlpha.h"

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
    hostkit::ChannelOrder order;
    ASSERT_TRUE(hostkit::ChannelOrder::Parse(orderText, order));
    std::vector<uint8_t> host(original.size()), back(original.size());
    hostkit::StraightToHost(original.data(), host.data(), count, order);
    hostkit::HostToStraight(host.data(), original.data(), back.data(), count, order);
    EXPECT_EQ(back, original) << orderText;
    // Without the original, colour hidden by alpha 0 is lost.
    hostkit::HostToStraight(host.data(), nullptr, back.data(), count, order);
    EXPECT_NE(back, original) << orderText;
  }
}

TEST(StraightAlpha, ChangedPixelsAreDividedOut) {
  const std::vector<uint8_t> original = {10, 20, 30, 0, 200, 100, 50, 128, 9, 9, 9, 255};
  hostkit::ChannelOrder rgba;
  ASSERT_TRUE(hostkit::ChannelOrder::Parse("RGBA", rgba));
  std::vector<uint8_t> lit = {40, 40, 40, 64, 101, 50, 25, 128, 9, 9, 9, 255};
  std::vector<uint8_t> back(original.size());
  hostkit::HostToStraight(lit.data(), original.data(), back.data(), 3, rgba);
  // (40 * 255 + 32) / 64 = 159; the second pixel's premultiplied form was
  // 100, 50, 25: 101 → (101 * 255 + 64) / 128 = 201, 50 → 100, 25 → 50.
  const std::vector<uint8_t> expected = {159, 159, 159, 64, 201, 100, 50, 128, 9, 9, 9, 255};
  EXPECT_EQ(back, expected);
  // In place over the original gives the same.
  std::vector<uint8_t> inPlace = original;
  hostkit::HostToStraight(lit.data(), inPlace.data(), inPlace.data(), 3, rgba);
  EXPECT_EQ(inPlace, expected);
}

// The formulas themselves, written out here rather than taken from the code.
uint8_t PremultipliedByFormula(uint32_t c, uint32_t a) { return uint8_t((c * a + 127) / 255); }
uint8_t StraightByFormula(uint32_t c, uint32_t a) {
  return a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
}

std::vector<hostkit::ChannelOrder> EveryOrder() {
  std::vector<hostkit::ChannelOrder> orders;
  std::string text = "ABGR"; // sorted, so that every permutation follows
  do {
    hostkit::ChannelOrder order;
    EXPECT_TRUE(hostkit::ChannelOrder::Parse(text, order)) << text;
    orders.push_back(order);
  } while (std::next_permutation(text.begin(), text.end()));
  EXPECT_EQ(orders.size(), 24u);
  return orders;
}

// Every (c, a) pair in each colour channel, three pixels more so that the
// count is no multiple of four; the buffers start one byte past an aligned
// address, so that no run of pixels is aligned.
constexpr size_t PairCount = 256 * 256, PixelCount = PairCount + 3;

struct Buffers {
  std::vector<uint8_t> Storage[3];
  uint8_t *In, *Out, *Other;
  Buffers() {
    for (std::vector<uint8_t> &s : Storage)
      s.assign(4 * PixelCount + 1, 0);
    In = Storage[0].data() + 1;
    Out = Storage[1].data() + 1;
    Other = Storage[2].data() + 1;
  }
};

// Pixel i: channel value i / 256 in red (255 minus it in green, xor 0x5A in
// blue) under alpha i % 256; the tail pixels repeat the first ones.
void FillEveryPair(uint8_t *pixels, size_t red, size_t green, size_t blue, size_t alpha) {
  for (size_t i = 0; i < PixelCount; ++i) {
    const uint32_t c = uint32_t(i % PairCount) >> 8, a = uint32_t(i % 256);
    uint8_t *p = pixels + 4 * i;
    p[red] = uint8_t(c);
    p[green] = uint8_t(255 - c);
    p[blue] = uint8_t(c ^ 0x5A);
    p[alpha] = uint8_t(a);
  }
}

TEST(StraightAlpha, EveryColourUnderEveryAlphaInEveryOrder) {
  for (const hostkit::ChannelOrder &order : EveryOrder()) {
    const size_t R = size_t(order.Red), G = size_t(order.Green), B = size_t(order.Blue),
                 A = size_t(order.Alpha);
    Buffers b;
    // Straight to host: each channel premultiplied into its place.
    FillEveryPair(b.In, 0, 1, 2, 3);
    hostkit::StraightToHost(b.In, b.Out, PixelCount, order);
    size_t wrong = 0;
    for (size_t i = 0; i < PixelCount; ++i) {
      const uint8_t *p = b.In + 4 * i, *q = b.Out + 4 * i;
      wrong += q[R] != PremultipliedByFormula(p[0], p[3]) ||
               q[G] != PremultipliedByFormula(p[1], p[3]) ||
               q[B] != PremultipliedByFormula(p[2], p[3]) || q[A] != p[3];
    }
    EXPECT_EQ(wrong, 0u) << order.Text() << ": premultiplied";

    // Host to straight without an original: every premultiplied value under
    // every alpha, those above their alpha (which only a render makes) included.
    FillEveryPair(b.In, R, G, B, A);
    hostkit::HostToStraight(b.In, nullptr, b.Out, PixelCount, order);
    wrong = 0;
    for (size_t i = 0; i < PixelCount; ++i) {
      const uint8_t *p = b.In + 4 * i, *q = b.Out + 4 * i;
      wrong += q[0] != StraightByFormula(p[R], p[A]) || q[1] != StraightByFormula(p[G], p[A]) ||
               q[2] != StraightByFormula(p[B], p[A]) || q[3] != p[A];
    }
    EXPECT_EQ(wrong, 0u) << order.Text() << ": divided out";
  }
}

TEST(StraightAlpha, UntouchedPixelsOfEveryPairComeBackAndChangedOnesAreDividedOut) {
  for (const hostkit::ChannelOrder &order : EveryOrder()) {
    const size_t R = size_t(order.Red), G = size_t(order.Green), B = size_t(order.Blue),
                 A = size_t(order.Alpha);
    Buffers b;
    FillEveryPair(b.Other, 0, 1, 2, 3); // the original, straight
    hostkit::StraightToHost(b.Other, b.In, PixelCount, order);
    // A render that changes one channel or the alpha of some pixels, by one
    // step, so that most changes stay close to the untouched form.
    for (size_t i = 0; i < PixelCount; i += 3) {
      uint8_t *p = b.In + 4 * i;
      const size_t which[4] = {R, G, B, A};
      p[which[(i / 3) % 4]] ^= 1;
    }
    for (const bool inPlace : {false, true}) {
      std::vector<uint8_t> original(b.Other, b.Other + 4 * PixelCount);
      uint8_t *out = inPlace ? b.Other : b.Out;
      hostkit::HostToStraight(b.In, b.Other, out, PixelCount, order);
      size_t wrong = 0, restored = 0;
      for (size_t i = 0; i < PixelCount; ++i) {
        const uint8_t *p = b.In + 4 * i, *o = original.data() + 4 * i, *q = out + 4 * i;
        const uint32_t a = p[A];
        const bool untouched = a == o[3] && p[R] == PremultipliedByFormula(o[0], a) &&
                               p[G] == PremultipliedByFormula(o[1], a) &&
                               p[B] == PremultipliedByFormula(o[2], a);
        uint8_t expected[4] = {StraightByFormula(p[R], a), StraightByFormula(p[G], a),
                               StraightByFormula(p[B], a), uint8_t(a)};
        if (untouched) std::copy(o, o + 4, expected);
        restored += untouched;
        wrong += !std::equal(expected, expected + 4, q);
      }
      EXPECT_EQ(wrong, 0u) << order.Text() << (inPlace ? " in place" : "");
      // Every third pixel was changed; all the others are untouched.
      EXPECT_EQ(restored, PixelCount - (PixelCount + 2) / 3) << order.Text();
      if (inPlace) std::copy(original.begin(), original.end(), b.Other);
    }
  }
}

// Premultiplied hosts take the bytes as they are, only moved into the
// host's order and back.
TEST(StraightAlpha, PassingBytesAsTheyAreMovesEachIntoItsPlaceInEveryOrder) {
  std::vector<uint8_t> rgba(4 * 7), host(rgba.size()), back(rgba.size());
  for (size_t i = 0; i < rgba.size(); ++i)
    rgba[i] = uint8_t(11 + 29 * i);
  for (const hostkit::ChannelOrder &order : EveryOrder()) {
    hostkit::RgbaToHost(rgba.data(), host.data(), 7, order);
    const size_t at[4] = {size_t(order.Red), size_t(order.Green), size_t(order.Blue),
                          size_t(order.Alpha)};
    for (size_t i = 0; i < rgba.size(); i += 4)
      for (size_t k = 0; k < 4; ++k)
        ASSERT_EQ(host[i + at[k]], rgba[i + k]) << order.Text() << " pixel " << i / 4;
    hostkit::HostToRgba(host.data(), back.data(), 7, order);
    EXPECT_EQ(back, rgba) << order.Text();
  }
}

} // namespace
