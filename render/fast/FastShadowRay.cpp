// TraceLightRayFast. The walk's major axis moves by exactly one pixel a step,
// so only the minor coordinate, accumulated p = p + d in 64-bit reals, needs
// care. While p stays inside one binade, away from its ends, every addition
// rounds to the same multiple of that binade's unit, so the accumulated value
// is an exact integer progression: those stretches are summed without the
// real additions, position by position or, where the minor index changes at
// most every 64th position, as runs of bytes along a row; where the
// distance planes tell that the next positions are all clear or all opaque,
// they are counted without being read. Every other step (binade ends, ties,
// the squares around the light) is taken literally, as the plain walk takes
// it. Counts are 32-bit integers, positions whole reals below 2^53 (64-bit
// integers only in SSE2 lanes, and in the 64-bit build's distance walk), and
// a stretch's quotients are taken in exact whole reals, only where the walk
// reaches its end or the image's edge, so that the 32-bit build needs neither
// x87 instructions, 64-bit divisions nor register pairs. Rays walk alone or
// two by turns (TraceLightRaysFast), one distance read each, so that the wait
// of each read on the one before it overlaps the other ray's; each ray's own
// arithmetic is the same either way.
// No state.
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
  const uint8_t *Distance; // the runs ahead, or none (NoDistances)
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

// |v| < 1, as std::fabs(v) < 1 answers (NaN included), in SSE2 compares:
// the 32-bit build took the magnitude on the x87 stack.
bool WithinOne(double v) { return v < 1.0 && v > -1.0; }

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
  return !(WithinOne(static_cast<double>(w.Major) - w.LightMajor) &&
           WithinOne(w.Minor - w.LightMinor));
}

constexpr int64_t Unbounded = INT64_MAX / 4;

// 2^e for e in −1022 … 1023, exactly, built in an SSE2 register: the 32-bit
// build would store the two halves of its bits and load them as one.
double PowerOfTwo(int32_t e) {
  return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_slli_epi64(_mm_cvtsi32_si128(e + 1023), 52)));
}

// A stretch of the walk over which the minor position is exactly
// sign × (Units + j × Step) × 2^(e−52), j = 0 … Safe, Units and Step whole
// reals (below 2^53, so every such sum inside the binade is exact).
struct Stretch {
  bool Negative;
  int32_t Exponent; // e
  double Units;
  double Step;
};

// Whole reals as 64-bit integer lanes, in SSE2 registers alone (the 32-bit
// build would otherwise build them in register pairs and store them to load
// them again): u in 2^52 … 2^53 − 1 holds itself in its bits under the
// exponent; v in −2^51 … 2^51 does so once 2^52 + 2^51 is added.
__m128i LaneOfBinade(double u) {
  return _mm_sub_epi64(_mm_castpd_si128(_mm_set1_pd(u)), _mm_set1_epi64x(0x4320000000000000));
}
__m128i LaneOfSmall(double v) {
  constexpr double Shift = 6755399441055744.0; // 2^52 + 2^51
  return _mm_sub_epi64(_mm_castpd_si128(_mm_set1_pd(v + Shift)),
                       _mm_castpd_si128(_mm_set1_pd(Shift)));
}

// 1.0 and −1 where the low lane of a comparison's mask is set, 0 where not:
// the walks' stretches start at random fractions, so a branch on them would
// be mispredicted half the time.
double OneWhere(__m128d mask) { return _mm_cvtsd_f64(_mm_and_pd(mask, _mm_set_sd(1.0))); }

// The floor of a real below 2^51 in magnitude: adding 2^52 + 2^51 rounds it
// to the nearest integer.
double FloorOfSmall(double v) {
  constexpr double Shift = 6755399441055744.0; // 2^52 + 2^51
  const double rounded = (v + Shift) - Shift;
  return rounded - OneWhere(_mm_cmpgt_sd(_mm_set_sd(rounded), _mm_set_sd(v)));
}

// numerator / divisor rounded down, or INT32_MAX where that is larger, for
// whole reals: numerator 0 … 2^52, divisor 1 … 2^52, their sum below 2^53.
// The rounded quotient is the floor or one above it, and the product that
// tells which is exact; one SSE2 truncation in 32 bits on either target.
int32_t QuotientBelow(double numerator, double divisor) {
  const double q = numerator / divisor;
  if (!(q < 2147483647.0)) return INT32_MAX;
  const int32_t t = static_cast<int32_t>(q);
  return static_cast<double>(t) * divisor > numerator ? t - 1 : t;
}

// Every position reached must lie a unit inside the binade's ends, so that
// the exact sum is nearer to it than to any other real of 64 bits.
constexpr double BinadeLowest = 4503599627370497.0, BinadeHighest = 9007199254740990.0;
// Whether units, a position Units + j × Step of a stretch as a rounded real,
// is inside. Rounding moves a sum past an end only where the exact one lies
// past it too, so a position that is not inside always answers so.
bool Inside(double units) { return units >= BinadeLowest && units <= BinadeHighest; }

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
  const double scale = PowerOfTwo(52 - s.Exponent);
  s.Units = magnitude * scale;
  const double units = magnitudeStep * scale;
  // From 2^51 on a step crosses a quarter of the binade: taken literally.
  if (!(units < 2251799813685248.0 && units > -2251799813685248.0)) return false;
  const double floor = FloorOfSmall(units);
  const double fraction = units - floor;
  if (fraction == 0.5) return false; // a tie: rounding would follow the last bit
  const __m128d up = _mm_cmpgt_sd(_mm_set_sd(fraction), _mm_set_sd(0.5));
  s.Step = floor + OneWhere(up);
  // The stretch holds the next position too.
  return Inside(s.Units + s.Step);
}

// The last position j of the stretch that is Inside, capped at INT32_MAX.
int32_t SafeOf(const Stretch &s) {
  if (s.Step > 0.0) return QuotientBelow(BinadeHighest - s.Units, s.Step);
  if (s.Step < 0.0) return QuotientBelow(s.Units - BinadeLowest, -s.Step);
  return INT32_MAX;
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
// (units + j × step) >> shift and changes at most every 64th position:
// summed as runs along the plane's rows, whose lengths follow from the step
// exactly (falling progressions counted as rising ones from the top of the
// unit). Every quantity is a whole real below 2^53.
uint32_t RowRuns(const Walk &w, ptrdiff_t major, double units, double step, int shift,
                 int32_t count) {
  const double unit = PowerOfTwo(shift);
  const int32_t index = static_cast<int32_t>(units * PowerOfTwo(-shift));
  const uint8_t *along = w.Plane + index * w.MinorStride + major;
  const int32_t direction = w.MajorStep;
  if (step == 0.0) return RunAlong(along, count, direction);
  const bool falling = step < 0.0;
  const double magnitude = falling ? -step : step;
  double rest = units - static_cast<double>(index) * unit;
  if (falling) rest = unit - 1.0 - rest;
  const ptrdiff_t rowStep = falling ? -w.MinorStride : w.MinorStride;
  // Runs after the first hold `whole` positions or one more; a run of
  // INT32_MAX or more ends the count.
  const int32_t whole = QuotientBelow(unit, magnitude);
  const double wholeSpan = static_cast<double>(whole) * magnitude; // at most unit
  int32_t length = QuotientBelow(unit - rest - 1.0, magnitude);
  uint32_t total = 0;
  for (int32_t left = count;;) {
    // length + 1 positions stay in this row.
    if (length >= left - 1) return total + RunAlong(along, left, direction);
    ++length;
    total += RunAlong(along, length, direction);
    left -= length;
    along += length * direction + rowStep;
    rest = rest + static_cast<double>(length) * magnitude - unit;
    length = rest + wholeSpan < unit ? whole : whole - 1;
  }
}

// The offset held in the low 64 bits of v (below 2^31 in the 32-bit build).
ptrdiff_t OffsetOf(__m128i v) {
#if defined(__x86_64__)
  return static_cast<ptrdiff_t>(_mm_cvtsi128_si64(v));
#else
  return _mm_cvtsi128_si32(v);
#endif
}

// The positions j = 0 … count − 1 of a stretch read one by one: position j's
// minor index is (units + j × step) >> shift and its major position is
// Step × j from `along`. Four positions a turn, held in two SSE2 registers
// of 64-bit lanes (positions are positive, and their indices inside the
// plane), so that the 32-bit build needs no register pairs.
template <int Step>
uint32_t Gather(const uint8_t *along, double units, double step, int shift, ptrdiff_t stride,
                int32_t count) {
  const __m128i by = _mm_cvtsi32_si128(shift);
  const __m128i rowBytes = _mm_set1_epi32(static_cast<int32_t>(stride));
  const __m128i once = LaneOfSmall(step);
  const __m128i twice = _mm_add_epi64(once, once);
  __m128i p01 = _mm_add_epi64(LaneOfBinade(units), _mm_unpacklo_epi64(_mm_setzero_si128(), once));
  __m128i p23 = _mm_add_epi64(p01, twice);
  const __m128i turn = _mm_add_epi64(twice, twice);
  uint32_t even = 0, odd = 0;
  int32_t j = 0;
  for (; j + 3 < count; j += 4, along += 4 * Step) {
    const __m128i rows01 = _mm_mul_epu32(_mm_srl_epi64(p01, by), rowBytes);
    const __m128i rows23 = _mm_mul_epu32(_mm_srl_epi64(p23, by), rowBytes);
    even += along[OffsetOf(rows01)];
    odd += along[Step + OffsetOf(_mm_unpackhi_epi64(rows01, rows01))];
    even += along[2 * Step + OffsetOf(rows23)];
    odd += along[3 * Step + OffsetOf(_mm_unpackhi_epi64(rows23, rows23))];
    p01 = _mm_add_epi64(p01, turn);
    p23 = _mm_add_epi64(p23, turn);
  }
  for (; j < count; ++j, along += Step, p01 = _mm_add_epi64(p01, once))
    even += along[OffsetOf(_mm_mul_epu32(_mm_srl_epi64(p01, by), rowBytes))];
  return even + odd;
}

constexpr double RunsPerRow = 64.0;

// Positions first … first + n − 1 of a stretch, every one read.
uint32_t ReadPositions(const Walk &w, const Stretch &s, int shift, int32_t first, int32_t n) {
  const ptrdiff_t major = w.Major + first * w.MajorStep;
  const uint8_t *along = w.Plane + major;
  if (s.Negative || s.Exponent < 0) return RunAlong(along, n, w.MajorStep);
  // A position of the stretch, so exact.
  const double units = s.Units + static_cast<double>(first) * s.Step;
  // Reading position by position costs less than the runs' lengths until
  // the runs grow long.
  if (RunsPerRow * (s.Step < 0.0 ? -s.Step : s.Step) <= PowerOfTwo(shift))
    return RowRuns(w, major, units, s.Step, shift, n);
  const ptrdiff_t stride = w.MinorStride;
  return w.MajorStep > 0 ? Gather<1>(along, units, s.Step, shift, stride, n)
                         : Gather<-1>(along, units, s.Step, shift, stride, n);
}

// Where a stretch's walk is along its minor axis, for its distance reads.
// The 64-bit build keeps the position's units and takes the index by a
// shift. The 32-bit build keeps the minor position itself as a real: inside
// the stretch every position, and every move from one of them to another, is
// a whole number of units below 2^53 times a power of two, so the sums are
// exact and the truncation is the index; the two rays' positions then stay
// in SSE2 registers instead of register pairs spilled around each read.
struct MinorCursor {
#if defined(__x86_64__)
  int64_t Position, Increment; // units of 2^(e−52)
  int Shift;                   // 63 where every position is in row 0

  ptrdiff_t Index() const { return static_cast<ptrdiff_t>(Position >> Shift); }
  void Move(int32_t positions) { Position += positions * Increment; }
#else
  double Position, Step; // pixels

  ptrdiff_t Index() const { return static_cast<int32_t>(Position); }
  void Move(int32_t positions) { Position = Position + static_cast<double>(positions) * Step; }
#endif
};

// rowZero: every position is in row 0 (below one in magnitude).
MinorCursor CursorOf(const Stretch &s, int shift, bool rowZero) {
#if defined(__x86_64__)
  // Whole reals below 2^53: one conversion each.
  const int64_t start = static_cast<int64_t>(s.Units);
  return rowZero ? MinorCursor{start, 0, 63}
                 : MinorCursor{start, static_cast<int64_t>(s.Step), shift};
#else
  const double unit = PowerOfTwo(-shift);
  return rowZero ? MinorCursor{0.0, 0.0} : MinorCursor{s.Units * unit, s.Step * unit};
#endif
}

// A stretch's alpha sum, taken one distance read at a time so that two rays
// can take turns: each read waits for the one before it, and the reads of
// another ray fill that wait. Where the distance plane tells that the next d
// positions hold no alpha, or are all opaque, they are counted without being
// read; elsewhere positions are read in pieces of Piece, merged while the
// distances stay short, whatever they hold. The position and the plane
// pointer move by sums, not products. Counts are 32-bit and never step past
// Count.
struct StretchWalk {
  const Walk *W;
  const Stretch *S;
  int Shift;         // the stretch's, for its reads
  const uint8_t *At; // the distance at position J, row 0
  ptrdiff_t Along, Across;
  MinorCursor Minor; // position J
  int32_t J, Count;
  int32_t ReadFrom; // positions ReadFrom … J − 1 wait to be read
  uint32_t Total;
};

constexpr int32_t Piece = 16;
// A distance read costs about what reading eight positions does, so runs
// from eight on are counted without reads, where that is exact all the same.
constexpr int32_t ShortestRun = 8;

void StartStretch(StretchWalk &c, const Walk &w, const Stretch &s, int shift, int32_t count,
                  bool rowZero) {
  c.W = &w;
  c.S = &s;
  c.Shift = shift;
  c.At = w.Distance + w.Major * w.DistanceMajorStride;
  c.Along = w.MajorStep * w.DistanceMajorStride;
  c.Across = w.DistanceMinorStride;
  c.Minor = CursorOf(s, shift, rowZero);
  c.J = 0;
  c.Count = count;
  c.ReadFrom = 0;
  c.Total = 0;
}

[[gnu::always_inline]] inline void ReadWaiting(StretchWalk &c) {
  if (c.J > c.ReadFrom) c.Total += ReadPositions(*c.W, *c.S, c.Shift, c.ReadFrom, c.J - c.ReadFrom);
}

// The distance at position J.
[[gnu::always_inline]] inline int32_t DistanceAt(const StretchWalk &c) {
  return static_cast<int8_t>(c.At[c.Minor.Index() * c.Across]);
}

bool IsRun(int32_t d) { return d >= ShortestRun || d <= -ShortestRun; }

// Moves position J on by n positions.
[[gnu::always_inline]] inline void MoveOn(StretchWalk &c, int32_t n) {
  c.J += n;
  c.At += n * c.Along;
  c.Minor.Move(n);
}

// A run of |d| positions that the distance d tells, before the stretch's end.
[[gnu::always_inline]] inline void PassRun(StretchWalk &c, int32_t d) {
  const int32_t run = d > 0 ? d : -d;
  if (d < 0) c.Total += 255u * static_cast<uint32_t>(run);
  MoveOn(c, run);
  c.ReadFrom = c.J;
}

// One distance read and what it tells, where that needs no alpha read and
// does not end the stretch; false, with nothing done, where it would. This
// is the walk's common case, kept free of calls, so that both rays' state
// can stay in registers while they take turns.
[[gnu::always_inline]] inline bool StepWithoutReads(StretchWalk &c) {
  const int32_t d = DistanceAt(c);
  const int32_t left = c.Count - c.J;
  if (IsRun(d)) {
    if (c.J > c.ReadFrom || (d > 0 ? d : -d) >= left) return false;
    PassRun(c, d);
    return true;
  }
  if (left <= Piece) return false;
  MoveOn(c, Piece);
  return true;
}

// One distance read and what it tells; false once the stretch is summed.
[[gnu::always_inline]] inline bool StepStretch(StretchWalk &c) {
  const int32_t d = DistanceAt(c);
  const int32_t left = c.Count - c.J;
  if (IsRun(d)) {
    ReadWaiting(c);
    const int32_t run = d > 0 ? d : -d;
    if (run >= left) {
      if (d < 0) c.Total += 255u * static_cast<uint32_t>(left);
      return false;
    }
    PassRun(c, d);
    return true;
  }
  if (left > Piece) {
    MoveOn(c, Piece);
    return true;
  }
  c.J = c.Count;
  ReadWaiting(c);
  return false;
}

// One ray's walk as resumable state: the positions before the light's
// square in bulk, the few arrivals that could meet it literally, then the
// rest in bulk, one stretch at a time.
enum class RayPhase { BeforeLight, NearLight, PastLight, Done };

struct RayWalk {
  Walk W;
  RayPhase Phase;
  int64_t Limit;       // positions the current bulk phase may still read
  int64_t LastArrival; // the last sample that could meet the light's square
  Stretch S;
  StretchWalk Sum;
  int64_t Count; // the stretch's positions
  bool Ends;     // the walk ends with them
};

bool FinishStretch(RayWalk &r);

// A distance of 0 everywhere: every position read.
constexpr uint8_t NoRun = 0;
void NoDistances(Walk &w) {
  w.Distance = &NoRun;
  w.DistanceMajorStride = w.DistanceMinorStride = 0;
}

// Where the frame has the runs ahead of walks toward this light, the walk
// reads them (x-major walks the plane in column order, y-major ones the one
// in row order); otherwise no distances.
void ChooseDistances(Walk &w, const FastFrameData &frame, bool alongRows, double lightX,
                     double lightY) {
  if (frame.RunsAhead[0] != nullptr && frame.RunsLightX == lightX && frame.RunsLightY == lightY) {
    w.Distance = frame.RunsAhead[alongRows ? 0 : 1];
    w.DistanceMajorStride = alongRows ? frame.Height : frame.Width;
    w.DistanceMinorStride = 1;
  } else {
    NoDistances(w);
  }
}

// Sets up the next stretch of up to `limit` bulk positions, stepping
// literally where none can be found. Returns whether a stretch is ready;
// otherwise `going` tells whether the walk goes on (the limit was reached)
// or ended. Positions whose arrival could meet the light's square are never
// part of a bulk stretch (the caller's limit).
bool NextStretch(RayWalk &r, bool &going) {
  Walk &w = r.W;
  Stretch &s = r.S;
  going = true;
  while (r.Limit > 0) {
    if (!FindStretch(w.Minor, w.MinorStep, s)) {
      if (!LiteralStep(w)) break;
      --r.Limit;
      continue;
    }
    // Positions left on the major axis, this one included (below 2^31).
    const int64_t majorLeft = w.MajorStep > 0 ? w.MinorStride - w.Major : w.Major + 1;
    int64_t count = r.Limit;
    bool ends = false;
    if (majorLeft <= count) {
      count = majorLeft > 0 ? majorLeft : 0;
      ends = true;
    }
    // The stretch's own end, counted only where the position after the
    // last one read would leave it.
    const double last = s.Units + static_cast<double>(static_cast<int32_t>(count)) * s.Step;
    if (!Inside(last)) {
      const int32_t safe = SafeOf(s);
      if (safe < count) {
        count = safe;
        ends = false;
      }
    }
    const int shift = 52 - s.Exponent;
    if (s.Negative) {
      // Below zero the walk is in row 0 while the magnitude is below 1.
      if (s.Exponent >= 0) break;
    } else if (s.Exponent >= 0) {
      // Outside once the truncated position reaches the extent.
      const double extent = w.MinorExtent, binade = PowerOfTwo(s.Exponent);
      if (extent <= binade) break;
      if (extent < 2.0 * binade) {
        const double edge = extent * PowerOfTwo(shift); // below 2^53: exact
        if (s.Units >= edge) break;
        // Rising walks reach it where the position after the last one read
        // does (a rounded sum past the edge only where the exact one is);
        // then the positions before the first at or past it are the count.
        const double next = s.Units + static_cast<double>(static_cast<int32_t>(count)) * s.Step;
        if (s.Step > 0.0 && next >= edge) {
          const int64_t inside = int64_t{QuotientBelow(edge - s.Units - 1.0, s.Step)} + 1;
          if (inside <= count) {
            count = inside;
            ends = true;
          }
        }
      }
    }
    // count is at most the positions left on the major axis here.
    r.Count = count;
    r.Ends = ends;
    StartStretch(r.Sum, w, s, shift, static_cast<int32_t>(count), s.Negative || s.Exponent < 0);
    if (count > 0) return true;
    if (!FinishStretch(r)) break;
  }
  if (r.Limit > 0) going = false;
  return false;
}

// Adds a summed stretch to the walk; false when the walk ended with it.
bool FinishStretch(RayWalk &r) {
  Walk &w = r.W;
  const Stretch &s = r.S;
  w.Occlusion += r.Sum.Total;
  w.Samples += static_cast<uint32_t>(r.Count);
  if (r.Ends) return false;
  w.Major = static_cast<int32_t>(w.Major + r.Count * w.MajorStep);
  // Inside the binade, so exact.
  const double magnitude = (s.Units + static_cast<double>(static_cast<int32_t>(r.Count)) * s.Step) *
                           PowerOfTwo(s.Exponent - 52);
  w.Minor = s.Negative ? -magnitude : magnitude;
  r.Limit -= r.Count;
  return true;
}

// Moves the walk on to its next stretch; false when the walk ended.
bool Advance(RayWalk &r) {
  for (;;) {
    switch (r.Phase) {
    case RayPhase::BeforeLight:
    case RayPhase::PastLight: {
      bool going;
      if (NextStretch(r, going)) return true;
      r.Phase = going && r.Phase == RayPhase::BeforeLight ? RayPhase::NearLight : RayPhase::Done;
      break;
    }
    case RayPhase::NearLight:
      r.Phase = RayPhase::PastLight;
      // The runs ahead end at the light's line; past it they would be the
      // other side's.
      NoDistances(r.W);
      r.Limit = Unbounded;
      while (static_cast<int64_t>(r.W.Samples) + 1 <= r.LastArrival)
        if (!LiteralStep(r.W)) {
          r.Phase = RayPhase::Done;
          break;
        }
      break;
    case RayPhase::Done: return false;
    }
  }
}

// The stretch under way summed. Its state is copied out of the walk while it
// is summed: every alpha byte read could alias the walk's own fields, so
// there they would be stored and loaded again around each read.
void SumStretch(RayWalk &r) {
  StretchWalk c = r.Sum;
  do
    while (StepWithoutReads(c)) {
    }
  while (StepStretch(c));
  r.Sum.Total = c.Total;
}

// The stretch under way summed, then the walk's others in turn.
void WalkAlone(RayWalk &r) {
  do
    SumStretch(r);
  while (FinishStretch(r) && Advance(r));
}

// Two walks by turns, one distance read each, while both go on.
void WalkTogether(RayWalk &a, RayWalk &b) {
  bool aGoing = Advance(a), bGoing = Advance(b);
  while (aGoing && bGoing) {
    StretchWalk ca = a.Sum, cb = b.Sum;
    bool aSumming = true, bSumming = true;
    while (aSumming && bSumming) {
      // Turns without reads in a loop of their own; the step that stopped
      // them is taken in full.
      bool aStopped;
      for (;;) {
        if (!StepWithoutReads(ca)) {
          aStopped = true;
          break;
        }
        if (!StepWithoutReads(cb)) {
          aStopped = false;
          break;
        }
      }
      if (aStopped)
        aSumming = StepStretch(ca);
      else
        bSumming = StepStretch(cb);
    }
    a.Sum = ca;
    b.Sum = cb;
    if (!aSumming) aGoing = FinishStretch(a) && Advance(a);
    if (!bSumming) bGoing = FinishStretch(b) && Advance(b);
  }
  if (aGoing) WalkAlone(a);
  if (bGoing) WalkAlone(b);
}

// The ray from pixel (x, y) set up as a walk; false for a step the render
// pass never makes (neither coordinate's step ±1), walked by WalkDiagonal.
bool StartRay(RayWalk &r, const FastFrameData &frame, int32_t x, int32_t y, double dx, double dy,
              double lightX, double lightY) {
  Walk &w = r.W;
  if (dx == 1.0 || dx == -1.0) {
    w = Walk{frame.Alpha,
             frame.Width,
             nullptr, // ChooseDistances
             0,
             0,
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
    w = Walk{frame.AlphaByColumn, frame.Height,           nullptr, 0,      0,      frame.Width, y,
             dy > 0 ? 1 : -1,     static_cast<double>(x), dx,      lightY, lightX, 0,           0};
  } else {
    return false;
  }
  ChooseDistances(w, frame, dx == 1.0 || dx == -1.0, lightX, lightY);
  // Arrivals k with |major − light| < 1 can only be the few around the
  // light's distance g along the major axis; those are stepped literally.
  const double toward = w.LightMajor - static_cast<double>(w.Major);
  const double g = toward < 0.0 ? -toward : toward;
  // Beyond 2^31 the light lies farther than any pixel of the image: no arrival.
  const int64_t whole = g < 2147483648.0 ? static_cast<int32_t>(g) : int64_t{1} << 52;
  const int64_t firstArrival = whole - 1 > 1 ? whole - 1 : 1;
  r.Phase = RayPhase::BeforeLight;
  r.Limit = firstArrival - 1;
  r.LastArrival = whole + 2;
  return true;
}

// Both coordinates real, every pixel read, on the row plane.
RayResult WalkDiagonal(const FastFrameData &frame, int32_t x, int32_t y, double dx, double dy,
                       double lightX, double lightY) {
  double px = x, py = y;
  RayResult r{0, 0};
  for (;;) {
    if (!(px > -1.0 && px < frame.Width && py > -1.0 && py < frame.Height)) break;
    const ptrdiff_t xi = static_cast<int32_t>(px), yi = static_cast<int32_t>(py);
    px = px + dx;
    py = py + dy;
    r.Occlusion += frame.Alpha[yi * frame.Width + xi];
    r.Count += 255;
    if (WithinOne(px - lightX) && WithinOne(py - lightY)) break;
  }
  return r;
}

RayResult ResultOf(const RayWalk &r) { return RayResult{r.W.Occlusion, 255u * r.W.Samples}; }

} // namespace

RayResult TraceLightRayFast(const FastFrameData &frame, int32_t x, int32_t y, double dx, double dy,
                            double lightX, double lightY) {
  RayWalk r;
  if (!StartRay(r, frame, x, y, dx, dy, lightX, lightY))
    return WalkDiagonal(frame, x, y, dx, dy, lightX, lightY);
  if (Advance(r)) WalkAlone(r);
  return ResultOf(r);
}

void TraceLightRaysFast(const FastFrameData &frame, const RayStart &first, const RayStart &second,
                        double lightX, double lightY, RayResult results[2]) {
  RayWalk a, b;
  const bool aWalks = StartRay(a, frame, first.X, first.Y, first.Dx, first.Dy, lightX, lightY);
  const bool bWalks = StartRay(b, frame, second.X, second.Y, second.Dx, second.Dy, lightX, lightY);
  if (aWalks && bWalks) {
    WalkTogether(a, b);
    results[0] = ResultOf(a);
    results[1] = ResultOf(b);
    return;
  }
  results[0] = TraceLightRayFast(frame, first.X, first.Y, first.Dx, first.Dy, lightX, lightY);
  results[1] = TraceLightRayFast(frame, second.X, second.Y, second.Dx, second.Dy, lightX, lightY);
}
