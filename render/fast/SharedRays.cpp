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
// next to the light: a line's sums, made outward from the light depth by
// depth, serve all its rays; and lines are taken in order of slope (the
// Farey sequence of the sector's reach), where two lines read the same
// pixels up to the least denominator of the fractions between their slopes:
// the next line starts from the sums of the one before up to there.
// Sectors: the major axis (x where |Δx| ≥ |Δy|, as the walk takes it), the
// side of the light along it and along the minor axis (slope 0 with the
// positive side). No state.
#include "render/fast/SharedRays.h"

#include <emmintrin.h>

#include <cmath>

namespace {

struct Sector {
  const uint8_t *Plane;         // alpha at minor × MinorStride + major
  ptrdiff_t MinorStride;        // of the plane
  ptrdiff_t OutMajor, OutMinor; // strides of the ray plane (and of the distances) along each axis
  const uint8_t *Distance;      // FastFrame's distances, in row order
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
                                        f.Distance,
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
                                        f.Distance,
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

// The depths' slack: a run's sums are stored four at a time, and runs of up
// to 32 as 32 (a loop of their own lengths ended where branches could not
// tell), so up to 31 past its end (entries past the line's deepest are never read before a
// later line writes them again).
constexpr size_t DepthSlack = 32;

// out[i] = total + step × (i + 1) for i below n, four entries a store.
void FillRun(uint32_t *out, int32_t n, uint32_t total, uint32_t step) {
  const __m128i steps = _mm_set1_epi32(static_cast<int32_t>(4 * step));
  __m128i v = _mm_add_epi32(
      _mm_set1_epi32(static_cast<int32_t>(total)),
      _mm_mullo_epi16(_mm_set1_epi32(static_cast<int32_t>(step)), _mm_setr_epi32(1, 2, 3, 4)));
  if (n <= 32) {
    for (int32_t i = 0; i < 32; i += 4, v = _mm_add_epi32(v, steps))
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
    return;
  }
  for (int32_t i = 0; i < n; i += 4, v = _mm_add_epi32(v, steps))
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), v);
}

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

// One line of slope p/q: its T pixels t × (q, p) from the light.
struct Line {
  int32_t P, Q, Pixels;
};

class SectorSums {
public:
  SectorSums(const Sector &s, uint32_t *depths, uint32_t *rays) : S(s), Depths(depths), Rays(rays) {
    Depths[0] = 0;
  }

  // The next fraction p/q of the sector's Farey sequence; a line where some
  // pixel on it traces a ray.
  void Fraction(int32_t p, int32_t q) {
    const bool floorSide = S.MinorSign > 0;
    // Lines read the same pixels up to the least denominator of the
    // fractions between their slopes, less one: (σ1, σ2] on the side where
    // the minor index is the floor of the exact one, [σ1, σ2) on the other.
    if (floorSide) Between = Between < q ? Between : q;
    Line line{p, q, PixelsOf(p, q)};
    if (line.Pixels > 0) {
      const int32_t shared = Between - 1;
      Sum(line, shared < Valid ? shared : Valid);
      Between = floorSide ? INT32_MAX : q;
    } else if (!floorSide) {
      Between = Between < q ? Between : q;
    }
  }

private:
  const Sector S;
  uint32_t *const Depths; // Depths[r]: the alpha summed over depths 1 … r
  uint32_t *const Rays;
  int32_t Valid = 0; // depths the last line summed
  int32_t Between = INT32_MAX;

  ptrdiff_t PlaneAt(int32_t major, int32_t minor) const {
    return static_cast<ptrdiff_t>(minor) * S.MinorStride + major;
  }
  int32_t MajorAt(int32_t depth) const { return S.LightMajor + S.MajorSign * depth; }
  int32_t MinorAt(int32_t offset) const { return S.LightMinor + S.MinorSign * offset; }

  // The pixels of the line inside the sector's reach.
  int32_t PixelsOf(int32_t p, int32_t q) const {
    if (p == 0 && S.MinorSign < 0) return 0; // slope 0 belongs to the other side
    int32_t pixels = S.MajorReach / q;
    if (p > 0 && S.MinorReach / p < pixels) pixels = S.MinorReach / p;
    return pixels;
  }

  // The first of the line's corners where a walk may read the pixel below
  // the exact one and that pixel's alpha differs, or line.Pixels.
  int32_t FirstUncertainCorner(const Line &line) const {
    if (PowerOfTwo(line.Q)) return line.Pixels; // the walk's step is exact
    for (int32_t j = 1; j < line.Pixels; ++j) {
      const int32_t minor = MinorAt(j * line.P), major = MajorAt(j * line.Q);
      if (minor >= 1 && S.Plane[PlaneAt(major, minor)] != S.Plane[PlaneAt(major, minor - 1)])
        return j;
    }
    return line.Pixels;
  }

  // Depths shared + 1 … deepest of the line summed, the minor offset at
  // depth r being r × p / q's floor on the positive side and its ceiling on
  // the other. Where the distances tell that the next positions hold no alpha
  // or only 255 (a step moves at most one pixel along each axis), their sums
  // are filled in without reading them; elsewhere Piece positions are read.
  template <int32_t MinorSign> void SumDepths(const Line &line, int32_t shared, int32_t deepest) {
    constexpr int32_t Piece = 8;
    const int32_t p = line.P, q = line.Q;
    // rest / q, rounded down, for rest below 129 q (a run's at most 128
    // positions added to a remainder), as (rest × reciprocal) >> 38: with
    // reciprocal = ⌈2^38 / q⌉ the product exceeds rest × 2^38 / q by less
    // than rest < 2^38 / q, so by less than a q-th after the shift, which
    // never carries a fraction of at most (q − 1)/q past a whole number.
    const uint64_t reciprocal = ((uint64_t{1} << 38) + static_cast<uint64_t>(q) - 1) / q;
    const ptrdiff_t planeMajor = S.MajorSign, planeMinor = MinorSign * S.MinorStride;
    const ptrdiff_t distanceMajor = S.MajorSign * S.OutMajor,
                    distanceMinor = MinorSign * S.OutMinor;
    int32_t depth = shared + 1;
    // The offset's whole part and remainder, depth × p = whole × q + rest
    // (a line starts at its own denominator when it follows the one before).
    int32_t whole = p, rest = 0;
    if (depth != q) {
      // Below 2^30: a division of 32 bits.
      const uint32_t product = static_cast<uint32_t>(depth) * static_cast<uint32_t>(p);
      whole = static_cast<int32_t>(product / static_cast<uint32_t>(q));
      rest =
          static_cast<int32_t>(product - static_cast<uint32_t>(whole) * static_cast<uint32_t>(q));
    }
    int32_t offset = MinorSign > 0 ? whole : whole + (rest != 0);
    const int32_t major = MajorAt(depth), minor = S.LightMinor + MinorSign * offset;
    const uint8_t *at = S.Plane + PlaneAt(major, minor);
    const uint8_t *distance = S.Distance + static_cast<ptrdiff_t>(major) * S.OutMajor +
                              static_cast<ptrdiff_t>(minor) * S.OutMinor;
    uint32_t total = Depths[shared];
    // Moves the offset on by a carry of whole units.
    auto carryOver = [&](int32_t carry, int32_t n) {
      whole += carry;
      const int32_t next = MinorSign > 0 ? whole : whole + (rest != 0);
      at += n * planeMajor + (next - offset) * planeMinor;
      distance += n * distanceMajor + (next - offset) * distanceMinor;
      offset = next;
      depth += n;
    };
    while (depth <= deepest) {
      const int32_t d = static_cast<int8_t>(*distance);
      const int32_t left = deepest - depth + 1;
      if (d >= Piece || d <= -Piece) {
        const int32_t run = (d > 0 ? d : -d) < left ? (d > 0 ? d : -d) : left;
        const uint32_t step = d > 0 ? 0u : 255u;
        FillRun(Depths + depth, run, total, step);
        total += step * static_cast<uint32_t>(run);
        rest += run * p;
        const int32_t carry =
            static_cast<int32_t>((static_cast<uint64_t>(rest) * reciprocal) >> 38);
        rest -= carry * q;
        carryOver(carry, run);
        continue;
      }
      // Piece positions at most, read one by one: each one's minor move
      // from this one's, rest + i × p over q, apart from the others', so
      // that the reads need not wait on each other.
      const int32_t count = Piece < left ? Piece : left;
      uint32_t *out = Depths + depth;
      for (int32_t i = 0; i < count; ++i) {
        const int32_t moved = rest + i * p;
        const int32_t carry =
            static_cast<int32_t>((static_cast<uint64_t>(moved) * reciprocal) >> 38);
        const int32_t next =
            MinorSign > 0 ? whole + carry : whole + carry + (moved - carry * q != 0);
        total += at[i * planeMajor + (next - offset) * planeMinor];
        out[i] = total;
      }
      rest += count * p;
      const int32_t carry = static_cast<int32_t>((static_cast<uint64_t>(rest) * reciprocal) >> 38);
      rest -= carry * q;
      carryOver(carry, count);
    }
  }

  void Sum(const Line &line, int32_t shared) {
    const int32_t deepest = line.Pixels * line.Q;
    if (S.MinorSign > 0)
      SumDepths<1>(line, shared, deepest);
    else
      SumDepths<-1>(line, shared, deepest);
    const int32_t p = line.P, q = line.Q;
    Valid = deepest;
    const int32_t certain = FirstUncertainCorner(line);
    for (int32_t t = 1; t <= line.Pixels; ++t) {
      const ptrdiff_t at = static_cast<ptrdiff_t>(MajorAt(t * q)) * S.OutMajor +
                           static_cast<ptrdiff_t>(MinorAt(t * p)) * S.OutMinor;
      Rays[at] = t <= certain ? Depths[t * q] : RayWalked;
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
  return static_cast<size_t>(width > height ? width : height) + 1 + DepthSlack;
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
