// The ramp lookup: entries returned exactly at whole positions, blends
// between them truncated, positions and scales outside their range.
#include <gtest/gtest.h>

#include <limits>

#include "render/RampLookup.h"

namespace {

// Checks LookupRamp against tables of 256 four-byte entries, where position 0 to 1 spans entries 0
// to 255 and a position between two entries blends them. Ramp supplies a table whose colour bytes
// wrap around and whose alpha falls as the index rises, so a wrong entry or swapped byte shows up.
// Entry 3, for example, is 111, 233, 99, 252. Tests that need exact blend values fill a zeroed
// table by hand instead.
struct Ramp {
  uint8_t Bytes[256][4];
  Ramp() {
    for (int32_t i = 0; i < 256; ++i)
      for (int32_t k = 0; k < 4; ++k)
        Bytes[i][k] = static_cast<uint8_t>(k == 3 ? 255 - i : (i * (k + 1) * 37 + 11 * k) & 0xFF);
  }
  const uint8_t *Data() const { return &Bytes[0][0]; }
};

TEST(RampLookup, WholePositionsReturnTheirEntry) {
  Ramp ramp;
  for (int32_t i : {0, 1, 17, 127, 128, 200, 254, 255}) {
    uint8_t out[4];
    LookupRamp(ramp.Data(), i / 255.0, 1.0, out);
    for (int32_t k = 0; k < 4; ++k)
      EXPECT_EQ(out[k], ramp.Bytes[i][k]) << i << " " << k;
  }
}

TEST(RampLookup, HalfwayIsTheTruncatedMeanOfTwoEntries) {
  Ramp ramp;
  uint8_t out[4];
  // 0.5 × 255 is 127.5, so entries 127 and 128 weigh the same; their alphas 128 and 127 give
  // 127.5, stored as 127.
  LookupRamp(ramp.Data(), 0.5, 1.0, out);
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(out[k], (ramp.Bytes[127][k] + ramp.Bytes[128][k]) / 2) << k;
}

TEST(RampLookup, BlendIsTruncated) {
  uint8_t bytes[256][4] = {};
  bytes[10][0] = 200;
  bytes[11][0] = 201;
  bytes[10][1] = 0;
  bytes[11][1] = 100;
  uint8_t out[4];
  // One tenth of entry 10 plus nine tenths of entry 11.
  LookupRamp(&bytes[0][0], 10.9 / 255.0, 1.0, out);
  EXPECT_EQ(out[0], 200); // 200.9
  EXPECT_EQ(out[1], 90);  // 90.00000000000003
}

TEST(RampLookup, PositionsOutsideTheRangeAreClamped) {
  Ramp ramp;
  struct Case {
    double Position;
    int32_t Entry;
  } cases[] = {{-0.5, 0},
               {-1e300, 0},
               {1.5, 255},
               {1e300, 255},
               {std::numeric_limits<double>::infinity(), 255},
               {-std::numeric_limits<double>::infinity(), 0},
               {std::numeric_limits<double>::quiet_NaN(), 255}};
  // Infinities clamp like other values beyond the ends, while a NaN position must give the last
  // entry, not the first.
  for (const Case &c : cases) {
    uint8_t out[4];
    LookupRamp(ramp.Data(), c.Position, 1.0, out);
    for (int32_t k = 0; k < 4; ++k)
      EXPECT_EQ(out[k], ramp.Bytes[c.Entry][k]) << c.Position;
  }
}

TEST(RampLookup, ScaleMultipliesEveryByteIncludingAlpha) {
  Ramp ramp;
  uint8_t out[4];
  LookupRamp(ramp.Data(), 0.0, 0.0, out);
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(out[k], 0);
  // Truncation applies after scaling too: the first byte of entry 255 is 219, and half of it,
  // 109.5, becomes 109.
  LookupRamp(ramp.Data(), 1.0, 0.5, out);
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(out[k], ramp.Bytes[255][k] / 2);
  LookupRamp(ramp.Data(), 3.0 / 255.0, 0.5, out);
  for (int32_t k = 0; k < 4; ++k)
    EXPECT_EQ(out[k], ramp.Bytes[3][k] / 2);
}

TEST(RampLookup, ColourIsContinuousAcrossAnEntry) {
  uint8_t bytes[256][4] = {};
  bytes[40][2] = 100;
  bytes[41][2] = 200;
  bytes[39][2] = 0;
  uint8_t below[4], at[4], above[4];
  // Entry 40 is approached from both sides with different slopes, 0 to 100 below and 100 to 200
  // above. Choosing the wrong neighbour would make the byte jump instead of moving by a few units.
  LookupRamp(&bytes[0][0], (40.0 - 1e-9) / 255.0, 1.0, below);
  LookupRamp(&bytes[0][0], 40.0 / 255.0, 1.0, at);
  LookupRamp(&bytes[0][0], (40.0 + 0.05) / 255.0, 1.0, above);
  EXPECT_EQ(below[2], 99); // almost entry 40, blended from entry 39
  EXPECT_EQ(at[2], 100);
  EXPECT_EQ(above[2], 104); // 104.9999…: truncated, not rounded
}

} // namespace
