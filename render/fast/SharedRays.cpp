// SumSharedRays. The light L sits on a whole pixel inside the image. A ray
// from pixel P walks major positions one by one and adds its minor position
// p_k = p_{k−1} + step in 64-bit reals; the exact line's minor position e_k
// is L's plus a multiple of 1/g (g, the major distance, below 2^15). Each
// sum rounds by at most 2^−38 (positions below 2^15) and the step by 2^−53,
// so after at most 2^15 sums |p_k − e_k| < 2^−22, while an e_k that is not
// whole lies at least 1/g > 2^−15 from every whole number: there the walk
// reads the pixel the exact line passes through. Only where e_k is whole (the
// line crosses a pixel corner; every q-th position for the slope p/q in
// lowest terms) may the walk read the pixel below it instead, as its
// rounding falls; where the two pixels' alpha differ and the step is not
// exact (q not a power of two), that ray is left to the walk.
//
// So every ray is the sum of the exact line's pixels from its own to the one
// next to the light: a line's alpha, depth by depth outward from the light,
// and its prefix sums serve all its rays. Lines are taken in order of slope
// (the Farey sequence of the sector's reach), and from one line to the next
// the pixels inside the reach change only at the multiples of one
// denominator (SectorSums), so the line's alpha is kept in an array moved on
// at those depths alone, with its prefix sums in blocks of about the square
// root of the reach: two reads for each ray, and a change's share of its
// block and the blocks after it, instead of a sum at every depth of every
// line.
// Sectors: the major axis (x where |Δx| ≥ |Δy|, as the walk takes it), the
// side of the light along it and along the minor axis (slope 0 with the
// positive side). No state.
#include "render/fast/SharedRays.h"

#include <cmath>

namespace {

struct Sector {
  const uint8_t *Plane;         // alpha at minor × MinorStride + major
  ptrdiff_t MinorStride;        // of the plane
  ptrdiff_t OutMajor, OutMinor; // strides of the ray plane along each axis
  int32_t LightMajor, LightMinor;
  int32_t MajorSign, MinorSign;
  int32_t MajorReach, MinorReach; // pixels on the sector's sides of the light
  bool TakesDiagonal;             // slope 1 (|Δx| = |Δy|) is x-major
};

Sector SectorOf(const FastFrameData &f, int32_t sector, double falloff) {
  const int32_t majorSign = (sector & 1) != 0 ? -1 : 1, minorSign = (sector & 2) != 0 ? -1 : 1;
  const int32_t lx = static_cast<int32_t>(f.RayLightX), ly = static_cast<int32_t>(f.RayLightY);
  auto reach = [](int32_t light, int32_t extent, int32_t sign) {
    return sign > 0 ? extent - 1 - light : light;
  };
  const int32_t width = f.Width, height = f.Height;
  Sector s = (sector & 4) == 0 ? Sector{f.Alpha,
                                        width,
                                        1,
                                        width,
                                        lx,
                                        ly,
                                        majorSign,
                                        minorSign,
                                        reach(lx, width, majorSign),
                                        reach(ly, height, minorSign),
                                        true}
                               : Sector{f.AlphaByColumn,
                                        height,
                                        width,
                                        1,
                                        ly,
                                        lx,
                                        majorSign,
                                        minorSign,
                                        reach(ly, height, majorSign),
                                        reach(lx, width, minorSign),
                                        false};
  // Beyond the falloff along either axis a pixel lies outside the circle.
  const double limit = std::fabs(falloff);
  if (limit < s.MajorReach) s.MajorReach = static_cast<int32_t>(limit);
  if (limit < s.MinorReach) s.MinorReach = static_cast<int32_t>(limit);
  return s;
}

bool PowerOfTwo(int32_t q) { return (q & (q - 1)) == 0; }

// The sector's slopes: the fractions p/q in lowest terms with q ≤ n and
// p ≤ m, in order. Two in a row, a/b < c/d, have b × c − a × d = 1 (the
// triangle they make with the light holds no other whole point, or its
// slope would lie between), so every fraction between them has a
// denominator of at least b + d.
// The successor of a/b (b ≤ n, a ≤ m, a/b < 1, m ≥ 1): the c/d with
// b × c − a × d = 1 and the largest d that keeps d ≤ n and c ≤ m.
void SlopeSuccessor(int32_t a, int32_t b, int32_t n, int32_t m, int32_t &c, int32_t &d) {
  // a × d ≡ −1 (mod b), from the inverse of a modulo b.
  int64_t r0 = b, r1 = a, s0 = 0, s1 = 1;
  while (r1 != 0) {
    const int64_t k = r0 / r1;
    const int64_t r2 = r0 - k * r1, s2 = s0 - k * s1;
    r0 = r1, r1 = r2, s0 = s1, s1 = s2;
  }
  const int64_t inverse = ((s0 % b) + b) % b; // a × inverse ≡ 1 (mod b)
  const int64_t d0 = (b - inverse) % b;
  int64_t largest = n; // c = (1 + a × d) / b ≤ m where a × d ≤ m × b − 1
  if (a > 0 && (static_cast<int64_t>(m) * b - 1) / a < largest)
    largest = (static_cast<int64_t>(m) * b - 1) / a;
  const int64_t dd = d0 + static_cast<int64_t>(b) * ((largest - d0) / b);
  d = static_cast<int32_t>(dd);
  c = static_cast<int32_t>((1 + static_cast<int64_t>(a) * dd) / b);
}

class SectorSums {
public:
  // depths: four arrays of MajorReach + 1 entries.
  SectorSums(const Sector &s, uint32_t *depths, uint32_t *rays)
      : S(s), Shift(BlockShiftOf(s.MajorReach)), Along(depths), InBlock(depths + s.MajorReach + 1),
        Before(depths + 2 * (s.MajorReach + 1)), Moved(depths + 3 * (s.MajorReach + 1)),
        Rays(rays) {}

  // The next fraction p/q of the sector's sequence.
  void Fraction(int32_t p, int32_t q) {
    if (!Started)
      Start(p, q);
    else if (S.MinorSign < 0)
      MoveCeiling(p, q);
    const int32_t pixels = PixelsOf(p, q);
    if (S.MinorSign > 0)
      MoveFloorAndTrace(p, q, pixels);
    else if (pixels > 0)
      Trace(p, q, pixels);
    Q = q, Started = true;
  }

private:
  const Sector S;
  // Depths in blocks of 2^Shift, about the square root of the reach, so that
  // a change costs about twice that and a sum two reads.
  const int32_t Shift;
  // Along[r]: the alpha at depth r of the current line (0 where the line is
  // beyond the minor reach there: no later line comes back inside); their
  // prefix sums as InBlock[r], the sum over r's block up to r, and Before[k],
  // the sum over the depths before block k; Moved: what the last move
  // changed at each of the line's own pixels.
  uint32_t *const Along, *const InBlock, *const Before, *const Moved;
  uint32_t *const Rays;
  int32_t Q = 1; // the current line's denominator
  bool Started = false;

  ptrdiff_t PlaneAt(int32_t major, int32_t minor) const {
    return static_cast<ptrdiff_t>(minor) * S.MinorStride + major;
  }
  int32_t MajorAt(int32_t depth) const { return S.LightMajor + S.MajorSign * depth; }
  int32_t MinorAt(int32_t offset) const { return S.LightMinor + S.MinorSign * offset; }
  uint32_t AlphaAt(int32_t depth, int32_t offset) const {
    return S.Plane[PlaneAt(MajorAt(depth), MinorAt(offset))];
  }

  // The pixels of the line inside the sector's reach.
  int32_t PixelsOf(int32_t p, int32_t q) const {
    if (p == 0 && S.MinorSign < 0) return 0; // slope 0 belongs to the other side
    int32_t pixels = S.MajorReach / q;
    if (p > 0 && S.MinorReach / p < pixels) pixels = S.MinorReach / p;
    return pixels;
  }

  static int32_t BlockShiftOf(int32_t reach) {
    int32_t shift = 4;
    while ((int64_t{1} << (2 * shift)) < reach)
      ++shift;
    return shift;
  }

  uint32_t SumTo(int32_t depth) const { return Before[depth >> Shift] + InBlock[depth]; }
  void Add(int32_t depth, uint32_t change) {
    const int32_t n = S.MajorReach, block = depth >> Shift;
    const int32_t blockEnd = ((block + 1) << Shift) - 1;
    for (int32_t r = depth, end = blockEnd < n ? blockEnd : n; r <= end; ++r)
      InBlock[r] += change;
    for (int32_t k = block + 1, last = n >> Shift; k <= last; ++k)
      Before[k] += change;
  }

  // The first line of the unit, read depth by depth: the offset at depth r
  // is r × p / q rounded down on the positive side, up on the other.
  void Start(int32_t p, int32_t q) {
    const int32_t n = S.MajorReach;
    Along[0] = 0;
    uint32_t total = 0, block = 0;
    for (int32_t r = 0; r <= n; ++r) {
      if (r > 0) {
        const int32_t product = r * p; // below 2^30
        const int32_t offset = S.MinorSign > 0 ? product / q : (product + q - 1) / q;
        Along[r] = offset <= S.MinorReach ? AlphaAt(r, offset) : 0u;
      }
      if ((r & ((1 << Shift) - 1)) == 0) Before[r >> Shift] = total, block = 0;
      block += Along[r];
      total += Along[r];
      InBlock[r] = block;
    }
  }

  // On the positive side the offset at depth r is r × slope rounded down.
  // From a/b to the next slope c/d (b × c − a × d = 1) it changes only where
  // some k / r lies in (a/b, c/d]; inside the reach no fraction of the
  // sequence lies between the two, so only c/d itself: at the depths j × d,
  // the line's own pixels, where it rises by one, from the pixel below a
  // corner of c/d's line onto it. The rays of c/d are the sums to those
  // depths after the move; the move's changes there tell which of its
  // corners lie between unequal pixels.
  void MoveFloorAndTrace(int32_t p, int32_t q, int32_t pixels) {
    const bool moves = Started;
    const bool exact = PowerOfTwo(q); // the walk's step is exact
    uint32_t moved = 0;
    bool certain = true;
    for (int32_t t = 1; t <= pixels; ++t) {
      const int32_t depth = t * q;
      uint32_t change = 0;
      if (moves) {
        const uint32_t alpha = AlphaAt(depth, t * p);
        change = alpha - Along[depth];
        Along[depth] = alpha;
        Moved[t] = change;
      }
      moved += change;
      const ptrdiff_t at = static_cast<ptrdiff_t>(MajorAt(depth)) * S.OutMajor +
                           static_cast<ptrdiff_t>(MinorAt(t * p)) * S.OutMinor;
      Rays[at] = certain ? SumTo(depth) + moved : RayWalked;
      // Corner t lies on the rays beyond it.
      if (!exact && certain && t < pixels) {
        const bool differ = moves ? change != 0 : CornerDiffers(t * q, t * p);
        certain = !differ;
      }
    }
    if (moves)
      for (int32_t t = 1; t <= pixels; ++t)
        if (Moved[t] != 0) Add(t * q, Moved[t]);
  }

  // On the other side the offset is r × slope rounded up, which from a/b to
  // c/d changes only where some k / r lies in [a/b, c/d): at the depths j × b,
  // where it leaves a/b's line for the pixel one farther out.
  void MoveCeiling(int32_t c, int32_t d) {
    const int32_t b = Q;
    const int32_t n = S.MajorReach, m = S.MinorReach;
    // j × b × c / d, rounded up, as a quotient and remainder moved on by
    // b × c each depth.
    const int32_t stepWhole = b * c / d, stepRest = b * c - stepWhole * d;
    int32_t whole = 0, rest = 0;
    for (int32_t depth = b; depth <= n; depth += b) {
      whole += stepWhole;
      rest += stepRest;
      if (rest >= d) rest -= d, ++whole;
      const int32_t offset = whole + (rest != 0);
      if (offset > m) break; // farther out at every later depth and slope
      const uint32_t alpha = AlphaAt(depth, offset);
      const uint32_t change = alpha - Along[depth];
      if (change == 0) continue;
      Along[depth] = alpha;
      Add(depth, change);
    }
  }

  // Whether the walk may read a different pixel at the corner (depth,
  // offset) of a line: just short of a whole minor position its truncation
  // falls to the pixel one lower in the plane.
  bool CornerDiffers(int32_t depth, int32_t offset) const {
    const int32_t major = MajorAt(depth), minor = MinorAt(offset);
    return minor >= 1 && S.Plane[PlaneAt(major, minor)] != S.Plane[PlaneAt(major, minor - 1)];
  }

  // The rays of the line p/q on the side where offsets round up.
  void Trace(int32_t p, int32_t q, int32_t pixels) {
    const bool exact = PowerOfTwo(q);
    bool certain = true;
    for (int32_t t = 1; t <= pixels; ++t) {
      const int32_t depth = t * q;
      const ptrdiff_t at = static_cast<ptrdiff_t>(MajorAt(depth)) * S.OutMajor +
                           static_cast<ptrdiff_t>(MinorAt(t * p)) * S.OutMinor;
      Rays[at] = certain ? SumTo(depth) : RayWalked;
      if (!exact && certain && t < pixels) certain = !CornerDiffers(depth, t * p);
    }
  }
};

} // namespace

bool RaysShared(int32_t width, int32_t height, double lightX, double lightY) {
  if (width <= 0 || height <= 0 || width >= 32768 || height >= 32768) return false;
  if (!(lightX >= 0.0 && lightX <= width - 1.0 && lightY >= 0.0 && lightY <= height - 1.0))
    return false;
  return std::floor(lightX) == lightX && std::floor(lightY) == lightY;
}

size_t SharedRayDepths(int32_t width, int32_t height) {
  return 4 * (static_cast<size_t>(width > height ? width : height) + 1);
}

void SumSharedRays(const FastFrameData &frame, int32_t unit, double falloff, uint32_t *depths) {
  // Units in a row lie in different sectors, and a sector's pieces follow
  // each other in bit-reversed order, so that the units running at once on
  // several processors write the ray plane far from each other.
  const int32_t sector = unit % SharedRaySectors, turn = unit / SharedRaySectors;
  int32_t piece = 0;
  for (int32_t bit = 1, mirror = SharedRayPieces / 2; bit < SharedRayPieces; bit *= 2, mirror /= 2)
    if ((turn & bit) != 0) piece |= mirror;
  const Sector s = SectorOf(frame, sector, falloff);
  const int32_t n = s.MajorReach, m = s.MinorReach;
  if (n <= 0 || m < 0) return;
  SectorSums sums(s, depths, frame.RayOcclusion);
  if (m == 0) {
    // The light's own row (or column) only.
    if (piece == 0) sums.Fraction(0, 1);
    return;
  }
  // Pieces of slopes [k/P, (k + 1)/P), P = SharedRayPieces, each beginning at a slope of the
  // sector; with fewer than P denominators or numerators the first piece
  // takes them all.
  const int32_t pieces = n >= SharedRayPieces && m >= SharedRayPieces ? SharedRayPieces : 1;
  if (piece >= pieces) return;
  int32_t a = piece, b = pieces;
  while (a > 0 && a % 2 == 0)
    a /= 2, b /= 2;
  if (a == 0) b = 1;
  const int32_t endP = piece + 1, endQ = pieces; // the next piece's first slope
  const bool last = piece + 1 == pieces;
  int32_t c, d;
  SlopeSuccessor(a, b, n, m, c, d);
  for (;;) {
    // a/b < endP/endQ, or the last piece's slope 1 for x-major sectors.
    const bool before = static_cast<int64_t>(a) * endQ < static_cast<int64_t>(endP) * b;
    if (!before && !(last && a == b && s.TakesDiagonal)) break;
    if (a == b && !s.TakesDiagonal) break;
    sums.Fraction(a, b);
    if (a == b) break;
    const int32_t byDenominator = (n + b) / d, byNumerator = (m + a) / c;
    const int32_t k = byDenominator < byNumerator ? byDenominator : byNumerator;
    const int32_t e = k * c - a, f = k * d - b;
    a = c, b = d, c = e, d = f;
  }
}

bool SharingPaysForAlphaAlone(const uint8_t *alpha, int32_t width, int32_t height, double lightX,
                              double lightY, double falloff) {
  // The light on a whole pixel inside the image (RaysShared).
  const int32_t lx = static_cast<int32_t>(lightX), ly = static_cast<int32_t>(lightY);
  const double limit = std::fabs(falloff);
  const int32_t reach = limit < 32768.0 ? static_cast<int32_t>(limit) : 32768;
  const int32_t left = lx > reach ? lx - reach : 0, top = ly > reach ? ly - reach : 0;
  const int32_t right = width - 1 - lx > reach ? lx + reach : width - 1;
  const int32_t bottom = height - 1 - ly > reach ? ly + reach : height - 1;
  int64_t holding = 0;
  for (int32_t y = top; y <= bottom; ++y) {
    const uint8_t *row = alpha + static_cast<ptrdiff_t>(y) * width;
    int32_t count = 0;
    for (int32_t x = left; x <= right; ++x)
      count += row[x] != 0;
    holding += count;
  }
  const int64_t square = int64_t{right - left + 1} * (bottom - top + 1);
  return square <= SharedSquareForAlphaAlone && 6 * holding >= square;
}
