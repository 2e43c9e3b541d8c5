// TraceLightRayFast. The walk's major axis moves by exactly one pixel a step,
// so only the minor coordinate, accumulated p = p + d in 64-bit reals, needs
// care. While p stays inside one binade, away from its ends, every addition
// rounds to the same multiple of that binade's unit, so the accumulated value
// is an exact integer progression: those stretches are summed without the
// real additions, position by position or, where the minor index changes at
// most every eighth position, as runs of bytes along a row; where the
// distance planes tell that the next positions are all clear or all opaque,
// they are counted without being read. Every other step (binade ends, ties,
// the squares around the light) is taken literally, as the plain walk takes
// it. Positions and bounds are 32-bit integers and the conversions between
// reals and the 53-bit unit counts are done in SSE2 arithmetic, so that the
// 32-bit build needs neither x87 conversions nor 64-bit divisions. No state.
#include "render/fast/FastShadowRay.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

// The walk in major/minor terms: the major axis is the one whose step is ±1.
// Every plane fits in memory, so pixel offsets fit in a ptrdiff_t.
struct Walk {
  const uint8_t *Plane;    // alpha at minor × MinorStride + major
  ptrdiff_t MinorStride;   // also the extent of the major axis
  const uint8_t *Distance; // FastFrame's distances, in row order
  ptrdiff_t DistanceMajorStride, DistanceMinorStride;
  int32_t MinorExtent;
  int32_t Major;     // current position on the major axis, exact
  int32_t MajorStep; // ±1
  double Minor;      // current accumulated minor position
  double MinorStep;
  double LightMajor;
  double LightMinor;
  uint32_t Occlusion;
  uint32_t Samples;
};

// One step exactly as the plain walk takes it; false when the walk ended.
bool LiteralStep(Walk &w) {
  if (!(w.Minor > -1.0 && w.Minor < static_cast<double>(w.MinorExtent))) return false;
  if (w.Major < 0 || w.Major >= w.MinorStride) return false;
  // Inside (−1, MinorExtent): a 32-bit truncation.
  const ptrdiff_t minorIndex = static_cast<int32_t>(w.Minor);
  w.Occlusion += w.Plane[minorIndex * w.MinorStride + w.Major];
  w.Samples += 1;
  w.Major += w.MajorStep;
  w.Minor = w.Minor + w.MinorStep;
  return !(std::fabs(static_cast<double>(w.Major) - w.LightMajor) < 1.0 &&
           std::fabs(w.Minor - w.LightMinor) < 1.0);
}

constexpr int64_t BinadeLow = int64_t{1} << 52;  // 2^e in units of 2^(e−52)
constexpr int64_t BinadeHigh = int64_t{1} << 53; // 2^(e+1)
constexpr int64_t Unbounded = INT64_MAX / 4;

// 2^e for e in −1022 … 1023, exactly.
double PowerOfTwo(int32_t e) {
  const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A stretch of the walk over which the minor position is exactly
// sign × (Start + j × Increment) × 2^(e−52), j = 0 … Safe.
struct Stretch {
  bool Negative;
  int32_t Exponent; // e
  int64_t Start;
  int64_t Increment;
  int64_t Safe;
};

// v exactly, for |v| below 2^53: two 32-bit conversions.
double RealOf(int64_t v) {
  const int32_t high = static_cast<int32_t>(v >> 32);
  const int32_t lowBelowHalf = static_cast<int32_t>(static_cast<uint32_t>(v) ^ 0x80000000u);
  return static_cast<double>(high) * 4294967296.0 +
         (static_cast<double>(lowBelowHalf) + 2147483648.0);
}

// Within one of v's integer part, for v in 0 … 2^53: two 32-bit truncations.
int64_t NearWholeOf(double v) {
  const int32_t high = static_cast<int32_t>(v * (1.0 / 4294967296.0));
  const double low = v - static_cast<double>(high) * 4294967296.0; // 0 … 2^32, exact
  const uint32_t lowBits = static_cast<uint32_t>(static_cast<int32_t>(low - 2147483648.0));
  return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) + (lowBits ^ 0x80000000u));
}

// The floor of a real below 2^51 in magnitude, as a real and as an integer:
// adding 2^52 + 2^51 leaves the nearest integer in the low bits of the sum.
double FloorOfSmall(double v, int64_t *whole) {
  constexpr double Shift = 6755399441055744.0; // 2^52 + 2^51
  constexpr uint64_t ShiftBits = 0x4338000000000000u;
  const double shifted = v + Shift;
  uint64_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  int64_t nearest = static_cast<int64_t>(bits - ShiftBits);
  double floor = shifted - Shift;
  if (floor > v) {
    floor -= 1.0;
    nearest -= 1;
  }
  *whole = nearest;
  return floor;
}

// units × 2^(e−52) for units in 2^52 … 2^53 − 1: the real with exponent e
// and those units as its significand, built from its bits.
double RealOfUnits(int64_t units, int32_t e) {
  const uint64_t bits = static_cast<uint64_t>(e + 1023) << 52 |
                        (static_cast<uint64_t>(units) & static_cast<uint64_t>(BinadeLow - 1));
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// numerator / divisor rounded down, numerator 0 … 2^53, divisor 1 … 2^53: a
// real estimate made exact.
int64_t FloorQuotient(int64_t numerator, int64_t divisor) {
  int64_t t = NearWholeOf(RealOf(numerator) / RealOf(divisor));
  while (t > 0 && t * divisor > numerator)
    --t;
  while ((t + 1) * divisor <= numerator)
    ++t;
  return t;
}

// false where the next step must be taken literally.
bool FindStretch(double p, double step, Stretch &s) {
  if (!(p != 0.0) || !std::isfinite(p)) return false;
  s.Negative = p < 0.0;
  const double magnitude = s.Negative ? -p : p;
  const double magnitudeStep = s.Negative ? -step : step;
  // The binade and the unit from the real's own bits; normal reals only.
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int32_t biased = static_cast<int32_t>(bits >> 52);
  s.Exponent = biased - 1023;
  if (s.Exponent < -40 || s.Exponent > 50) return false;
  s.Start = static_cast<int64_t>((bits & (BinadeLow - 1)) | BinadeLow);
  const double units = magnitudeStep * PowerOfTwo(52 - s.Exponent);
  // From 2^51 on a step crosses a quarter of the binade: taken literally.
  if (!(std::fabs(units) < 2251799813685248.0)) return false;
  int64_t below;
  const double fraction = units - FloorOfSmall(units, &below);
  if (fraction == 0.5) return false; // a tie: rounding would follow the last bit
  s.Increment = below + (fraction > 0.5 ? 1 : 0);
  // Every position reached must lie a unit inside the binade's ends, so that
  // the exact sum is nearer to it than to any other real of 64 bits.
  if (s.Increment > 0) {
    const int64_t room = (BinadeHigh - 2) - s.Start;
    s.Safe = room > 0 ? FloorQuotient(room, s.Increment) : 0;
  } else if (s.Increment < 0) {
    const int64_t room = s.Start - (BinadeLow + 1);
    s.Safe = room > 0 ? FloorQuotient(room, -s.Increment) : 0;
  } else {
    const bool inside = s.Start >= BinadeLow + 1 && s.Start <= BinadeHigh - 2;
    s.Safe = inside ? Unbounded : 0;
  }
  return s.Safe > 0;
}

// Bytes set to 0xFF then 0: 16 − t onward masks the first t bytes of 16;
// bytes 0 then 0xFF: t onward masks the last t.
alignas(16) constexpr uint8_t FirstBytes[32] = {255, 255, 255, 255, 255, 255, 255, 255,
                                                255, 255, 255, 255, 255, 255, 255, 255};
alignas(16) constexpr uint8_t LastBytes[32] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// The sum of `count` consecutive bytes from p on, forward (+1) or backward
// (−1). The planes have 16 readable bytes beyond each end.
uint32_t RunAlong(const uint8_t *p, int32_t count, int32_t direction) {
  const __m128i zero = _mm_setzero_si128();
  __m128i total = zero;
  if (direction > 0) {
    for (; count >= 16; count -= 16, p += 16)
      total = _mm_add_epi64(
          total, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), zero));
    const __m128i mask =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(FirstBytes + 16 - count));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    total = _mm_add_epi64(total, _mm_sad_epu8(_mm_and_si128(bytes, mask), zero));
  } else {
    for (; count >= 16; count -= 16, p -= 16)
      total = _mm_add_epi64(
          total, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 15)), zero));
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i *>(LastBytes + count));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 15));
    total = _mm_add_epi64(total, _mm_sad_epu8(_mm_and_si128(bytes, mask), zero));
  }
  total = _mm_add_epi64(total, _mm_unpackhi_epi64(total, total));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(total));
}

// The positions j = 0 … count − 1 of a stretch whose minor index is
// (start + j × increment) >> shift and changes at most every eighth position:
// summed as runs along the plane's rows, whose lengths follow from the
// increment exactly (falling progressions counted as rising ones from the top
// of the unit).
uint32_t RowRuns(const Walk &w, ptrdiff_t major, int64_t start, int64_t increment, int shift,
                 int32_t count) {
  const int64_t unit = int64_t{1} << shift;
  const uint8_t *row = w.Plane + (start >> shift) * w.MinorStride;
  if (increment == 0) return RunAlong(row + major, count, w.MajorStep);
  // count < 2^31 positions of 8 or more units each: below 2^53 units.
  const bool falling = increment < 0;
  const int64_t magnitude = falling ? -increment : increment;
  int64_t rest = start & (unit - 1);
  if (falling) rest = unit - 1 - rest;
  const ptrdiff_t rowStep = falling ? -w.MinorStride : w.MinorStride;
  const int64_t whole = FloorQuotient(unit, magnitude);
  const int64_t wholeSpan = whole * magnitude;
  // A run is never longer than the stretch it is counted in, so below 2^31.
  int64_t length = FloorQuotient(unit - rest - 1, magnitude) + 1;
  const int32_t step = w.MajorStep;
  const uint8_t *along = row + major;
  uint32_t total = 0;
  int64_t j = 0;
  for (;;) {
    const int64_t run = length < count - j ? length : count - j;
    total += RunAlong(along, static_cast<int32_t>(run), step);
    j += length;
    if (j >= count) break;
    along += static_cast<ptrdiff_t>(length) * step + rowStep;
    rest = rest + length * magnitude - unit;
    length = whole + (rest + wholeSpan < unit ? 1 : 0);
  }
  return total;
}

// The positions j = 0 … count − 1 of a stretch read one by one: position j's
// minor index is (start + j × increment) >> shift and its major position is
// Step × j from `along`. Four positions a turn, two sums.
// With HighWord (a shift of 32 or more) the index is taken from the upper
// 32 bits alone, which the 32-bit build holds in a register of their own.
template <int Step, bool HighWord>
uint32_t Gather(const uint8_t *along, int64_t start, int64_t increment, int shift, ptrdiff_t stride,
                int32_t count) {
  const int highShift = HighWord ? shift - 32 : 0;
  auto row = [=](int64_t p) -> ptrdiff_t {
    if constexpr (HighWord)
      return static_cast<ptrdiff_t>(static_cast<int32_t>(p >> 32) >> highShift) * stride;
    else
      return static_cast<ptrdiff_t>(p >> shift) * stride;
  };
  int64_t p0 = start, p1 = start + increment, p2 = start + 2 * increment,
          p3 = start + 3 * increment;
  const int64_t turn = 4 * increment;
  uint32_t even = 0, odd = 0;
  int32_t j = 0;
  for (; j + 3 < count; j += 4, along += 4 * Step) {
    even += along[row(p0)];
    odd += along[Step + row(p1)];
    even += along[2 * Step + row(p2)];
    odd += along[3 * Step + row(p3)];
    p0 += turn;
    p1 += turn;
    p2 += turn;
    p3 += turn;
  }
  for (; j < count; ++j, along += Step, p0 += increment)
    even += along[row(p0)];
  return even + odd;
}

// Positions first … first + n − 1 of a stretch, every one read.
uint32_t ReadPositions(const Walk &w, const Stretch &s, int shift, int32_t first, int32_t n) {
  const ptrdiff_t major = w.Major + first * w.MajorStep;
  const uint8_t *along = w.Plane + major;
  if (s.Negative || s.Exponent < 0) return RunAlong(along, n, w.MajorStep);
  const int64_t start = s.Start + first * s.Increment;
  if (8 * (s.Increment < 0 ? -s.Increment : s.Increment) <= (int64_t{1} << shift))
    return RowRuns(w, major, start, s.Increment, shift, n);
  const ptrdiff_t stride = w.MinorStride;
  if (shift >= 32)
    return w.MajorStep > 0 ? Gather<1, true>(along, start, s.Increment, shift, stride, n)
                           : Gather<-1, true>(along, start, s.Increment, shift, stride, n);
  return w.MajorStep > 0 ? Gather<1, false>(along, start, s.Increment, shift, stride, n)
                         : Gather<-1, false>(along, start, s.Increment, shift, stride, n);
}

// Positions from … to − 1 of a stretch, both below its count.
uint32_t ReadRange(const Walk &w, const Stretch &s, int shift, int64_t from, int64_t to) {
  return ReadPositions(w, s, shift, static_cast<int32_t>(from), static_cast<int32_t>(to - from));
}

// The alpha sum over the stretch's `count` positions. Where the distance
// plane tells that the next d positions hold no alpha, or are all opaque, they
// are counted without being read; elsewhere positions are read in pieces of
// Piece, merged while the distances stay short, whatever they hold.
uint32_t StretchOcclusion(const Walk &w, const Stretch &s, int shift, int32_t count) {
  constexpr int32_t Piece = 16;
  const bool rowZero = s.Negative || s.Exponent < 0;
  const int32_t step = w.MajorStep;
  uint32_t total = 0;
  // 64 bits: a step past the end may pass 2^31.
  int64_t readFrom = 0, readTo = 0; // the positions waiting to be read
  int64_t j = 0;
  while (j < count) {
    const ptrdiff_t minor =
        rowZero ? 0 : static_cast<ptrdiff_t>((s.Start + j * s.Increment) >> shift);
    const ptrdiff_t major = w.Major + static_cast<int32_t>(j) * step;
    const int32_t d = static_cast<int8_t>(
        w.Distance[minor * w.DistanceMinorStride + major * w.DistanceMajorStride]);
    if (d >= Piece || d <= -Piece) {
      if (readTo > readFrom) total += ReadRange(w, s, shift, readFrom, readTo);
      const int32_t run = d > 0 ? d : -d;
      if (d < 0) total += 255u * static_cast<uint32_t>(run < count - j ? run : count - j);
      j += run;
      readFrom = readTo = j;
      continue;
    }
    if (readTo <= readFrom) readFrom = j;
    j += Piece;
    readTo = j < count ? j : count;
  }
  if (readTo > readFrom) total += ReadRange(w, s, shift, readFrom, readTo);
  return total;
}

// Reads up to `limit` positions of the walk in bulk; false when it ended
// (left the image) inside them. Positions whose arrival could meet the
// light's square are never part of a bulk stretch (the caller's limit).
bool BulkSteps(Walk &w, int64_t limit) {
  while (limit > 0) {
    Stretch s;
    if (!FindStretch(w.Minor, w.MinorStep, s)) {
      if (!LiteralStep(w)) return false;
      --limit;
      continue;
    }
    int64_t count = s.Safe < limit ? s.Safe : limit;
    // Positions left on the major axis, this one included.
    const int64_t majorLeft = w.MajorStep > 0 ? w.MinorStride - w.Major : w.Major + 1;
    bool ends = false;
    if (majorLeft <= count) {
      count = majorLeft > 0 ? majorLeft : 0;
      ends = true;
    }
    const int shift = 52 - s.Exponent;
    if (s.Negative) {
      // Below zero the walk is in row 0 while the magnitude is below 1.
      if (s.Exponent >= 0) return false;
    } else if (s.Exponent >= 0) {
      // Outside once the truncated position reaches the extent.
      const int64_t extent = w.MinorExtent;
      if (extent <= (int64_t{1} << s.Exponent)) return false;
      if (extent < (int64_t{1} << (s.Exponent + 1))) {
        const int64_t edge = extent << shift;
        if (s.Start >= edge) return false;
        // Positions before the first at or past the edge; rising walks only.
        const int64_t inside =
            s.Increment > 0 ? FloorQuotient(edge - s.Start - 1, s.Increment) + 1 : Unbounded;
        if (inside <= count) {
          count = inside;
          ends = true;
        }
      }
    }
    // count is at most the positions left on the major axis here.
    const uint32_t occlusion =
        count > 0 ? StretchOcclusion(w, s, shift, static_cast<int32_t>(count)) : 0;
    const int64_t major = w.Major + count * w.MajorStep;
    w.Occlusion += occlusion;
    w.Samples += static_cast<uint32_t>(count);
    if (ends) return false;
    w.Major = major;
    const double magnitude = RealOfUnits(s.Start + count * s.Increment, s.Exponent);
    w.Minor = s.Negative ? -magnitude : magnitude;
    limit -= count;
  }
  return true;
}

} // namespace

RayResult TraceLightRayFast(const FastFrameData &frame, int32_t x, int32_t y, double dx, double dy,
                            double lightX, double lightY) {
  Walk w;
  const bool majorX = dx == 1.0 || dx == -1.0;
  if (majorX) {
    w = Walk{frame.Alpha,
             frame.Width,
             frame.Distance,
             1,
             frame.Width,
             frame.Height,
             x,
             dx > 0 ? 1 : -1,
             static_cast<double>(y),
             dy,
             lightX,
             lightY,
             0,
             0};
  } else if (dy == 1.0 || dy == -1.0) {
    w = Walk{frame.AlphaByColumn,
             frame.Height,
             frame.Distance,
             frame.Width,
             1,
             frame.Width,
             y,
             dy > 0 ? 1 : -1,
             static_cast<double>(x),
             dx,
             lightY,
             lightX,
             0,
             0};
  } else {
    // Not a step the render pass makes; walk it literally on the row plane
    // with both coordinates real.
    double px = x, py = y;
    RayResult r{0, 0};
    for (;;) {
      if (!(px > -1.0 && px < frame.Width && py > -1.0 && py < frame.Height)) break;
      const ptrdiff_t xi = static_cast<int32_t>(px), yi = static_cast<int32_t>(py);
      px = px + dx;
      py = py + dy;
      r.Occlusion += frame.Alpha[yi * frame.Width + xi];
      r.Count += 255;
      if (std::fabs(px - lightX) < 1.0 && std::fabs(py - lightY) < 1.0) break;
    }
    return r;
  }

  // Arrivals k with |major − light| < 1 can only be the few around the
  // light's distance g along the major axis; those are stepped literally.
  const double g = std::fabs(w.LightMajor - static_cast<double>(w.Major));
  // Beyond 2^31 the light lies farther than any pixel of the image: no arrival.
  const int64_t whole = g < 2147483648.0 ? static_cast<int32_t>(g) : int64_t{1} << 52;
  const int64_t firstArrival = whole - 1 > 1 ? whole - 1 : 1;
  const int64_t lastArrival = whole + 2;
  bool going = BulkSteps(w, firstArrival - 1);
  while (going && static_cast<int64_t>(w.Samples) + 1 <= lastArrival)
    going = LiteralStep(w);
  if (going) BulkSteps(w, Unbounded);
  return RayResult{w.Occlusion, 255u * w.Samples};
}
