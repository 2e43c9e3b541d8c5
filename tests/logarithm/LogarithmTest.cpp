// The portable logarithm against the C library's: within one unit in the
// last place on every input tried, equal on nearly all, and the special
// values (zero, negatives, NaN, infinities, subnormals, exact 1) as promised.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "render/Logarithm.h"
#include "tests/logarithm/LogarithmInputs.h"

namespace {

using namespace logtest;

// The distance in units in the last place between two finite doubles.
uint64_t UlpsApart(double a, double b) {
  // Turns sign and magnitude into one signed count, so that neighbouring doubles differ by 1: 1.0
  // and 1.0 + 2^-52 are 1 apart. Both zeros map to 0, which makes the smallest subnormals of
  // either sign 2 apart.
  const auto ordered = [](double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const int64_t magnitude = static_cast<int64_t>(bits & 0x7FFFFFFFFFFFFFFFu);
    return (bits >> 63) != 0 ? -magnitude : magnitude;
  };
  const int64_t d = ordered(a) - ordered(b);
  return static_cast<uint64_t>(d < 0 ? -d : d);
}

// A visitor that compares NaturalLog with std::log and adds up the outcome for one family. The
// ForEach functions take their visitor by value, so the tests pass a lambda that holds the tally
// by reference; a tally passed directly would be counted in a copy and stay at zero.
struct Tally {
  uint64_t Count = 0;
  uint64_t Equal = 0;
  uint64_t WorstUlps = 0;
  double WorstInput = 0.0;

  void operator()(double x) {
    const double mine = NaturalLog(x);
    const double library = std::log(x);
    ++Count;
    const uint64_t ulps = UlpsApart(mine, library);
    if (ulps == 0) ++Equal;
    // Strictly greater, so the first input with the worst distance is the one kept; when all
    // results are equal, WorstInput stays 0.0.
    if (ulps > WorstUlps) {
      WorstUlps = ulps;
      WorstInput = x;
    }
  }
};

// Shown in the test's output: the share that matches the library bit for bit.
void Report(const char *family, const Tally &t) {
  // The product with 100.0 comes first, which makes the division one of doubles; two integers
  // would give 0 for any share below one.
  std::printf("%s: %llu inputs, %llu equal (%.6f%%), %llu differ, worst %llu ulp at %.17g\n",
              family, static_cast<unsigned long long>(t.Count),
              static_cast<unsigned long long>(t.Equal), 100.0 * t.Equal / t.Count,
              static_cast<unsigned long long>(t.Count - t.Equal),
              static_cast<unsigned long long>(t.WorstUlps), t.WorstInput);
}

// Within one ulp everywhere, and at least `share` of them equal.
void ExpectClose(const char *family, const Tally &t, double share) {
  // Reported before the checks, so the figures are printed even when the assertion below leaves
  // the function.
  Report(family, t);
  // An empty family would pass the ulp limit unnoticed and make the share 0/0. A failure here
  // returns from this helper alone; the calling test goes on with its next family.
  ASSERT_GT(t.Count, 0u);
  EXPECT_LE(t.WorstUlps, 1u) << family << ": worst input " << t.WorstInput;
  EXPECT_GE(static_cast<double>(t.Equal) / static_cast<double>(t.Count), share) << family;
}

TEST(NaturalLogAccuracy, SquaredDistancesOfAFullHdFrame) {
  Tally integers;
  // Both ends of each axis are visited: 1921 x 1081 = 2076601 inputs, the first being exactly 1 at
  // offset (0, 0).
  ForEachDistanceInput(1920.0, 1080.0, 1.0, [&](double x) { integers(x); });
  ExpectClose("d^2 + 1, integer offsets", integers, 0.98);

  Tally halves;
  ForEachDistanceInput(1920.0, 1080.0, 0.5, [&](double x) { halves(x); });
  ExpectClose("d^2 + 1, half-pixel offsets", halves, 0.98);

  // A light at a quarter pixel gives quarter-pixel offsets.
  Tally quarters;
  // A frame a quarter as wide and high keeps the count at 1921 x 1081, the same as for the integer
  // offsets.
  ForEachDistanceInput(480.0, 270.0, 0.25, [&](double x) { quarters(x); });
  ExpectClose("d^2 + 1, quarter-pixel offsets", quarters, 0.98);
}

TEST(NaturalLogAccuracy, IntegersAndFractionsUpToTwoToThe32AndBeyond) {
  Tally small;
  ForEachInteger(1u << 22, 1, [&](double x) { small(x); });
  ExpectClose("integers 1 ... 2^22", small, 0.98);

  Tally large;
  // The 64-bit one is needed: shifting a 32-bit value by 32 is undefined. The odd stride visits
  // odd and even integers in turn, about a million of them.
  ForEachInteger(uint64_t{1} << 32, 4099, [&](double x) { large(x); });
  ExpectClose("integers to 2^32, stride 4099", large, 0.98);

  Tally fractions;
  // Even spacing in bit patterns gives each of the 64 binades about 31250 inputs, where even
  // spacing in value would put nearly all of them in the top few.
  ForEachBitPattern(1.0, 0x1.0p64, 2000000, [&](double x) { fractions(x); });
  ExpectClose("doubles 1 ... 2^64", fractions, 0.98);

  Tally nearOne;
  // From 1 - 2^-21 to 1 + 2^-20. Doubles below 1 lie twice as dense, so there are 2^32 bit
  // patterns on either side and the sweep splits evenly around 1, where the result passes through
  // zero.
  ForEachBitPattern(0x1.fffffp-1, 0x1.00001p+0, 1000000, [&](double x) { nearOne(x); });
  ExpectClose("doubles within 2^-20 of 1", nearOne, 0.98);
}

TEST(NaturalLogAccuracy, EveryBinadeSubnormalsIncluded) {
  Tally all;
  // Uniform bit patterns make all 2047 finite exponent fields equally likely, so subnormals get
  // only about 1 in 2047, some 977 of these inputs; the sweep at the end of this test covers them
  // properly.
  ForEachRandomPositive(2000000, [&](double x) { all(x); });
  ExpectClose("random positive doubles", all, 0.98);

  Tally sweep;
  ForEachBitPattern(std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                    1000000, [&](double x) { sweep(x); });
  ExpectClose("sweep over every positive double", sweep, 0.98);

  Tally subnormals;
  // The upper end is 2^-1022 - 2^-1074, the largest subnormal, so no normal number enters this
  // family.
  ForEachBitPattern(std::numeric_limits<double>::denorm_min(),
                    std::numeric_limits<double>::min() * (1.0 - 0x1.0p-52), 200000,
                    [&](double x) { subnormals(x); });
  ExpectClose("subnormals", subnormals, 0.98);
}

TEST(NaturalLogAccuracy, PowersOfTwoAreExactMultiplesOfLn2) {
  // ln 2^k is k ln 2 rounded once: the split constant must not drift.
  for (int k = -1074; k <= 1023; ++k) {
    // Exact for every k in the loop: the powers from -1074 to -1023 are subnormal, and 1023 is the
    // largest exponent a double has.
    const double x = std::ldexp(1.0, k);
    EXPECT_LE(UlpsApart(NaturalLog(x), std::log(x)), 1u) << "2^" << k;
  }
  EXPECT_EQ(NaturalLog(2.0), 0x1.62e42fefa39efp-1);
  EXPECT_EQ(NaturalLog(0.5), -0x1.62e42fefa39efp-1);
}

struct SpecialCase {
  const char *Name;
  double Input;
  double Expected; // NaN: any NaN
};

TEST(NaturalLogSpecialValues, ZeroNegativesNanInfinitiesAndOne) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const SpecialCase cases[] = {
      {"+0", 0.0, -inf},
      {"-0", -0.0, -inf},
      {"1", 1.0, 0.0},
      {"+inf", inf, inf},
      {"-inf", -inf, nan},
      {"-1", -1.0, nan},
      {"-smallest subnormal", -std::numeric_limits<double>::denorm_min(), nan},
      {"-largest", -std::numeric_limits<double>::max(), nan},
      {"NaN", nan, nan},
      {"-NaN", -nan, nan},
  };
  for (const SpecialCase &c : cases) {
    const double got = NaturalLog(c.Input);
    // A NaN equals nothing, itself included, and its sign and payload are left open. The other
    // results are compared by bits, which also tells -0 from +0.
    if (std::isnan(c.Expected)) {
      EXPECT_TRUE(std::isnan(got)) << c.Name << " gave " << got;
    } else {
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(c.Expected))
          << c.Name << " gave " << got;
    }
  }
  // Exactly +0 for 1, not -0.
  EXPECT_FALSE(std::signbit(NaturalLog(1.0)));
}

TEST(NaturalLogSpecialValues, ExtremesOfTheFiniteRange) {
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double largest = std::numeric_limits<double>::max();
  EXPECT_EQ(NaturalLog(tiny), std::log(tiny)); // -744.44...
  EXPECT_LE(UlpsApart(NaturalLog(largest), std::log(largest)), 1u);
  EXPECT_LE(UlpsApart(NaturalLog(std::numeric_limits<double>::min()),
                      std::log(std::numeric_limits<double>::min())),
            1u);
  // The last double below 1 and the first above: the smallest results.
  EXPECT_EQ(NaturalLog(1.0 - 0x1.0p-53), -0x1.0p-53);
  // ln(1 + e) is about e - e^2/2: 2^-52 - 2^-105, which is exactly the double just below 2^-52.
  EXPECT_EQ(NaturalLog(1.0 + 0x1.0p-52), 0x1.fffffffffffffp-53);
}

TEST(NaturalLogSpecialValues, RaisesNoExceptionButForSignallingNan) {
  const double inputs[] = {0.0,
                           -0.0,
                           -1.0,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           1.0,
                           2.0,
                           1.0e300,
                           std::numeric_limits<double>::denorm_min(),
                           3.0e-310};
  for (double x : inputs) {
    // The flags are sticky, so without this an earlier input or the test framework could be blamed
    // on the current input.
    std::feclearexcept(FE_ALL_EXCEPT);
    // Volatile makes the result count as used, so the call cannot be dropped before the flags are
    // read.
    volatile double r = NaturalLog(x);
    (void)r;
    // FE_INEXACT is left out because ordinary rounded results may raise it. Zero and -1 must give
    // their -infinity and NaN without the divide-by-zero or invalid flag.
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW), 0)
        << "input " << x;
  }
}

} // namespace
