// A natural logarithm computed only with IEEE-754 double additions,
// multiplications, one division and bit manipulation, so that x86-64 and i686
// with SSE2 give the same bits. Owns no state.
// x = 2^k * (1 + f) with 1 + f in [sqrt(2)/2, sqrt(2)); with s = f / (2 + f),
// ln(1 + f) = 2s + 2s^3/3 + 2s^5/5 + ..., whose tail after 2s is a minimax
// polynomial in s^2 (the classic freely distributable coefficients, error
// below 2^-58.45 on that interval); then ln x = k ln2 + ln(1 + f).
#include "render/Logarithm.h"
#include "render/LogarithmTerms.h"

#include <bit>
#include <cstdint>
#include <limits>

// A fused multiply-add rounds once where the two operations round twice, so
// a compiler that fuses a*b + c on one target and not on the other would
// give different bits. The build passes -ffp-contract=off for this file; the
// pragma holds it where the file is built with other flags too (GCC's even
// against -ffp-contract=fast; clang's yields to that one flag).
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

using namespace logterms;

namespace {

// The sign, exponent and top 20 bits of the significand, as a signed word so
// that every negative input compares below every positive one.
int32_t HighWord(double x) {
  return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(x) >> 32));
}

double WithHighWord(double x, int32_t high) {
  const uint64_t low = std::bit_cast<uint64_t>(x) & 0xFFFFFFFFu;
  return std::bit_cast<double>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}

} // namespace

double NaturalLog(double x) {
  int32_t hx = HighWord(x);
  int32_t k = 0;

  // Zero, negatives and subnormals all have a high word below the smallest
  // normal's.
  if (hx < 0x00100000) {
    const uint64_t magnitude = std::bit_cast<uint64_t>(x) & 0x7FFFFFFFFFFFFFFFu;
    if (magnitude == 0) return -std::numeric_limits<double>::infinity();
    if (hx < 0)
      return magnitude > 0x7FF0000000000000u ? x + x // NaN stays NaN
                                             : std::numeric_limits<double>::quiet_NaN();
    // A subnormal: scale it into the normal range, exactly.
    k -= 54;
    x *= Two54;
    hx = HighWord(x);
  }
  if (hx >= 0x7FF00000) return x + x; // +inf, or NaN quietened

  // Take the exponent out, and halve the significand when it is at or above
  // sqrt(2) (0x6a09e in its top bits), so that 1 + f lands in
  // [sqrt(2)/2, sqrt(2)).
  k += (hx >> 20) - 1023;
  hx &= 0x000FFFFF;
  const int32_t i = (hx + 0x95F64) & 0x100000;
  x = WithHighWord(x, hx | (i ^ 0x3FF00000));
  k += i >> 20;
  const double f = x - 1.0;
  const double dk = static_cast<double>(k);

  // |f| < 2^-20: three terms of the series are enough.
  if ((0x000FFFFF & (2 + hx)) < 3) {
    if (f == 0.0) return k == 0 ? 0.0 : dk * Ln2Hi + dk * Ln2Lo;
    const double R = f * f * (0.5 - OneThird * f);
    if (k == 0) return f - R;
    return dk * Ln2Hi - ((R - dk * Ln2Lo) - f);
  }

  const double s = f / (2.0 + f);
  const double z = s * s;
  const double w = z * z;
  const double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  const double R = t2 + t1;

  // Near the ends of the reduced range (a significand within about 1.38 …
  // 1.42), where |f| is largest, f^2/2 is taken apart so that the large
  // term's rounding stays small; elsewhere f - s(f - R) is accurate enough.
  const int32_t nearEnds = (hx - 0x6147A) | (0x6B851 - hx);
  if (nearEnds > 0) {
    const double hfsq = 0.5 * f * f;
    if (k == 0) return f - (hfsq - s * (hfsq + R));
    return dk * Ln2Hi - ((hfsq - (s * (hfsq + R) + dk * Ln2Lo)) - f);
  }
  if (k == 0) return f - s * (f - R);
  return dk * Ln2Hi - ((s * (f - R) - dk * Ln2Lo) - f);
}
