// The fast pass's pixel formula, written once over lanes of reals (one pixel
// a lane, see PixelLanes.h) and built for each option set, so that a row
// branches on the settings only where a step is switched on for the whole
// band. Shadow rays and edge probes stay walks of their own, lane by lane.
// Included only by the pixel path files; no state.
#pragma once

#include <utility>

#include "render/fast/FastProbes.h"
#include "render/fast/FastShadowRay.h"
#include "render/fast/LaneLogarithm.h"
#include "render/fast/PixelLanes.h"
#include "render/fast/PixelPaths.h"
#include "render/fast/SharedRays.h"

namespace {

template <int32_t Set> struct Options {
  static constexpr bool Edges = (Set & RowEdges) != 0;
  static constexpr bool Haze = (Set & RowHaze) != 0;
  static constexpr bool Fade = (Set & RowFade) != 0;
  static constexpr bool Rays = (Set & RowRays) != 0;
  // The edge light alone changes only pixels with alpha (and rays come only
  // with the haze or the fade).
  static constexpr bool EdgesAlone = Edges && !Haze && !Fade;
  // Without probes and rays a pixel's bytes follow from its distance, its
  // snapshot pixel and its host pixel alone.
  static constexpr bool PixelsAlone = !Edges && !Rays;
  // Without rays the same holds for pixels without alpha, which no probe
  // starts from: blocks of them may be shared with their mirror images.
  static constexpr bool SharesBlocks = !Rays && (Haze || Fade);
  // The fade alone reads neither colours nor probes: a block mirroring one
  // right of the light takes its new pixels when its pixels mirror that
  // block's, and needs no ramp position.
  static constexpr bool FadeAlone = Fade && !Haze && !Edges && !Rays;
};

struct RowValues {
  int32_t Y;
  double OffsetY2; // (y − LightY)²
  double TowardY;  // LightY − y
  double ReachY;   // |LightY − y|
  // The most steps a laned probe takes (at least its first sample's one),
  // or 0 where no box of that reach is checked instead of walking.
  int32_t ProbeReach;
};

// A pixel's four values in the formula's order: the three colour bytes, then
// alpha.
constexpr int32_t Alpha = 3;
template <class R> struct Channels { R c[4]; };

template <class R> LANES_INLINE Channels<R> ChannelsOf(const PixelBand &b, typename R::Pixels p) {
  Channels<R> out;
  for (int32_t j = 0; j < 4; ++j)
    out.c[j] = R::ByteOf(p, b.ChannelShift[j]);
  return out;
}

// Opaque black, the fade's pixel beyond the circle.
template <class R> LANES_INLINE typename R::Pixels OpaqueBlack(const PixelBand &b) {
  return typename R::Pixels(static_cast<int32_t>(0xFFu << b.ChannelShift[Alpha]));
}

// LookupRamp with scale 1, lane by lane: the blend of the entries around
// e = p × 255, truncated. Min(255, e) is 255 for NaN as well. At e = 255 the
// entries around it are entry 255 twice and t is 0, so the blend is that
// entry itself, as LookupRamp's top entry.
template <class R> LANES_INLINE Channels<R> RampColour(const PixelBand &b, R p) {
  // e is not below 0 here, so truncation is the floor.
  const R e = Max(Min(R(255.0), p * 255.0), R(0.0));
  const auto i = Truncate(e);
  const R t = e - R::OfInts(i);
  const typename R::Pixels lower = R::Gather(b.Ramp, i);
  const typename R::Pixels upper = R::Gather(b.Ramp, Minimum(i + 1, 255));
  const R rest = 1.0 - t;
  Channels<R> col;
  for (int32_t k = 0; k < 4; ++k) {
    const R blend =
        rest * R::ByteOf(lower, b.ChannelShift[k]) + t * R::ByteOf(upper, b.ChannelShift[k]);
    col.c[k] = R::OfInts(Truncate(blend));
  }
  return col;
}

// The ramp position p = ln(d² + 1) / ln(F² + 1).
template <class R> LANES_INLINE R RampPosition(const PixelBand &b, R d2) {
  return Logarithm(d2 + 1.0) / b.LogFalloff;
}

// The ramp positions of pixels x … x + R::Lanes − 1 of the row (0 where the
// block lies beyond the circle: it reads none).
template <class R>
LANES_INLINE R RampPositionsAt(const PixelBand &b, const RowValues &row, int32_t x) {
  const R offsetX = R::Count(x) - b.LightX;
  const R d2 = offsetX * offsetX + row.OffsetY2;
  return Any(d2 < b.FalloffSquared) ? RampPosition(b, d2) : R(0.0);
}

// A block's ramp positions, colours and their peaks, once computed: the
// pixels as far left of a light on a whole or half column as others are
// right of it have exactly the same distances, so they take them mirrored.
template <class R> struct Shade {
  bool Ready;
  bool Placed; // p alone is known
  R p, f;
  Channels<R> col;
};

template <class R> LANES_INLINE Shade<R> Mirrored(const Shade<R> &s) {
  Shade<R> m{s.Ready, s.Placed, Reversed(s.p), Reversed(s.f), {}};
  for (int32_t k = 0; k < 4; ++k)
    m.col.c[k] = Reversed(s.col.c[k]);
  return m;
}

// The four-lane gather reads four bytes at each alpha index.
static_assert(PlanePadding >= 3, "the alpha plane must be readable 3 bytes past its end");

// Byte A of SamplePixelLow with size 1, in lanes: the alpha at the truncated
// position, 255 on the image's outer rows and columns and beyond.
template <class R> LANES_INLINE R SampleLowLanes(const PixelBand &b, R px, R py) {
  const FastFrameData &frame = *b.Frame;
  const R column = R::OfInts(Truncate(px)), line = R::OfInts(Truncate(py));
  const auto inside = (column >= 1.0) & (column <= frame.Width - 1.0) & (line >= 1.0) &
                      (line <= frame.Height - 1.0);
  const R index = Select(inside, line * static_cast<double>(frame.Width) + column, R(0.0));
  const R alpha = R::OfInts(R::GatherBytes(frame.Alpha, Truncate(index)));
  return Select(inside, alpha, R(255.0));
}

// ProbeEdgeFast with Low quality and Sampling 1, in lanes: the same
// positions, reads and stops, each lane where its own walk would end.
template <class R>
LANES_INLINE R ProbeLanes(const PixelBand &b, int32_t y, int32_t direction, R x, R dx, R dy,
                          R longest, typename R::Mask probing) {
  const double py0 = y, width = b.Frame->Width, height = b.Frame->Height;
  R sum = SampleLowLanes(b, x + direction * dx, py0 + direction * dy);
  R count = 1.0;
  auto walking = probing;
  for (int32_t k = 2;; ++k) {
    walking = walking & (R(static_cast<double>(k)) <= longest);
    if (!Any(walking)) break;
    const R px = x + static_cast<double>(direction * k) * dx;
    const R py = py0 + static_cast<double>(direction * k) * dy;
    walking = walking & (px >= 0.0) & (py >= 0.0) & (px < width) & (py < height);
    if (!Any(walking)) break;
    const R a = SampleLowLanes(b, px, py);
    sum = Select(walking, sum + a, sum);
    count = Select(walking, count + 1.0, count);
    walking = walking & (a != 0.0);
  }
  constexpr int32_t W = R::Lanes;
  double sums[W], counts[W];
  Store(sums, sum);
  Store(counts, count);
  for (int32_t lane = 0; lane < W; ++lane)
    sums[lane] = static_cast<int32_t>(sums[lane]) / static_cast<int32_t>(counts[lane]);
  return R::Load(sums);
}

// Whether every alpha byte of columns c0 … c1 in rows r0 … r1, clipped to
// the image, is at least `least`; true for an empty box. Reads 16 bytes at a
// time, the last ones of a row masked off (the plane is padded after its
// last row).
inline bool AlphaAtLeast(const FastFrameData &frame, int32_t c0, int32_t c1, int32_t r0, int32_t r1,
                         int32_t least) {
  c0 = c0 > 0 ? c0 : 0, r0 = r0 > 0 ? r0 : 0;
  c1 = c1 < frame.Width - 1 ? c1 : frame.Width - 1;
  r1 = r1 < frame.Height - 1 ? r1 : frame.Height - 1;
  const __m128i threshold = _mm_set1_epi8(static_cast<char>(least));
  const __m128i counting = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int32_t r = r0; r <= r1; ++r) {
    const uint8_t *row = frame.Alpha + static_cast<ptrdiff_t>(r) * frame.Width;
    for (int32_t c = c0; c <= c1; c += 16) {
      // Bytes beyond c1 are set to 255, which passes.
      const __m128i beyond =
          _mm_cmpgt_epi8(counting, _mm_set1_epi8(static_cast<char>(c1 - c < 15 ? c1 - c : 15)));
      const __m128i bytes =
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row + c)), beyond);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, threshold), bytes)) != 0xFFFF)
        return false;
    }
  }
  return true;
}

// Whether the probes of the given direction from pixels x0 … x0 + R::Lanes − 1
// of the row can only return samples at least the lanes' own alpha, so that
// none of them lights its pixel: every position such a walk samples lies in
// the box that reaches `reach` pixels from the block toward where the lanes'
// steps point (a step moves at most one pixel along each axis), and beyond
// the image it samples 255 or stops. No sample of zero then stops a walk
// early, and an average of samples at least a is at least a.
template <class R>
LANES_INLINE bool ProbesFindNoEdge(const PixelBand &b, const RowValues &row, int32_t x0,
                                   int32_t direction, int32_t reach, R dx, R dy, R a,
                                   typename R::Mask probing) {
  if (reach <= 0) return false;
  constexpr int32_t W = R::Lanes;
  double lanes[W];
  Store(lanes, a);
  const int32_t probingLanes = LaneBits(probing);
  int32_t least = 0;
  for (int32_t lane = 0; lane < W; ++lane)
    if ((probingLanes & (1 << lane)) != 0 && lanes[lane] > least)
      least = static_cast<int32_t>(lanes[lane]);
  const R stepX = direction * dx, stepY = direction * dy;
  const int32_t left = Any(probing & (stepX < 0.0)) ? reach : 0;
  const int32_t right = Any(probing & (stepX > 0.0)) ? reach : 0;
  const int32_t up = Any(probing & (stepY < 0.0)) ? reach : 0;
  const int32_t down = Any(probing & (stepY > 0.0)) ? reach : 0;
  return AlphaAtLeast(*b.Frame, x0 - left, x0 + W - 1 + right, row.Y - up, row.Y + down, least);
}

// The edge light m of the lanes with alpha inside the circle, from probes in
// lanes.
template <class R>
LANES_INLINE R EdgeLightLanes(const PixelBand &b, const RowValues &row, int32_t x0, R x,
                              typename R::Mask inside, R a, R L, R dx, R dy) {
  const auto probing = inside & (a != 0.0);
  if (!Any(probing)) return 0.0;
  const R N = L * b.Shadow;
  R m = 0.0;
  if (b.Lighten && !ProbesFindNoEdge(b, row, x0, +1, row.ProbeReach, dx, dy, a, probing)) {
    const R sample = ProbeLanes(b, row.Y, +1, x, dx, dy, N, probing);
    m = Select(sample < a, m + b.EdgeGain * (a - sample), m);
  }
  if (b.Darken && !ProbesFindNoEdge(b, row, x0, -1, row.ProbeReach, dx, dy, a, probing)) {
    const R sample = ProbeLanes(b, row.Y, -1, x, dx, dy, N, probing);
    m = Select(sample < a, m - b.EdgeGain * (a - sample), m);
  }
  return Select(probing, m, R(0.0));
}

// The shadow ray's (occ, n) and the edge light m of each lane inside the
// circle; lanes outside keep (0, 255) and 0.
template <class R, class O>
void TraceAndProbe(const PixelBand &b, const RowValues &row, int32_t x0, typename R::Mask inside,
                   R a, R L, R dx, R dy, R &occ, R &n, R &m) {
  constexpr int32_t W = R::Lanes;
  double laneA[W], laneL[W], laneDx[W], laneDy[W], laneOcc[W], laneN[W], laneM[W];
  Store(laneA, a);
  Store(laneL, L);
  Store(laneDx, dx);
  Store(laneDy, dy);
  const int32_t insideLanes = LaneBits(inside);
  for (int32_t lane = 0; lane < W; ++lane) {
    laneOcc[lane] = 0.0;
    laneN[lane] = 255.0;
  }
  if constexpr (O::Rays) {
    // The lanes' rays from the frame's shared sums where it holds them, the
    // others walked two at a time, so that their distance reads overlap.
    const uint32_t *shared =
        b.SharedRays ? b.Frame->RayOcclusion + static_cast<ptrdiff_t>(row.Y) * b.Width : nullptr;
    const int32_t rowReach = row.Y > b.LightRow ? row.Y - b.LightRow : b.LightRow - row.Y;
    int32_t waiting = -1;
    for (int32_t lane = 0; lane < W; ++lane) {
      if ((insideLanes & (1 << lane)) == 0) continue;
      if (!O::Haze && laneA[lane] == 0.0) continue;
      if (shared != nullptr) {
        const int32_t x = x0 + lane;
        const int32_t reach = x > b.LightColumn ? x - b.LightColumn : b.LightColumn - x;
        const int32_t g = reach > rowReach ? reach : rowReach;
        if (g > 0 && shared[x] != RayWalked) {
          laneOcc[lane] = shared[x];
          laneN[lane] = 255.0 * g;
          continue;
        }
      }
      if (waiting < 0) {
        waiting = lane;
        continue;
      }
      RayResult walks[2];
      TraceLightRaysFast(*b.Frame, RayStart{x0 + waiting, row.Y, laneDx[waiting], laneDy[waiting]},
                         RayStart{x0 + lane, row.Y, laneDx[lane], laneDy[lane]}, b.LightX, b.LightY,
                         walks);
      laneOcc[waiting] = walks[0].Occlusion;
      laneN[waiting] = walks[0].Count;
      laneOcc[lane] = walks[1].Occlusion;
      laneN[lane] = walks[1].Count;
      waiting = -1;
    }
    if (waiting >= 0) {
      const RayResult walk = TraceLightRayFast(*b.Frame, x0 + waiting, row.Y, laneDx[waiting],
                                               laneDy[waiting], b.LightX, b.LightY);
      laneOcc[waiting] = walk.Occlusion;
      laneN[waiting] = walk.Count;
    }
  }
  for (int32_t lane = 0; lane < W; ++lane) {
    laneM[lane] = 0.0;
    if ((insideLanes & (1 << lane)) == 0) continue;
    const int32_t x = x0 + lane;
    const int32_t alpha = static_cast<int32_t>(laneA[lane]);
    if (O::Edges && !b.LanedProbes && alpha != 0) {
      const double N = laneL[lane] * b.Shadow;
      double edge = 0.0;
      if (b.Lighten) {
        const int32_t sample = ProbeEdgeFast(*b.Frame, +1, x, row.Y, laneDx[lane], laneDy[lane], N,
                                             b.RenderMode, b.SampleSize);
        if (sample < alpha) edge = edge + b.EdgeGain * (alpha - sample);
      }
      if (b.Darken) {
        const int32_t sample = ProbeEdgeFast(*b.Frame, -1, x, row.Y, laneDx[lane], laneDy[lane], N,
                                             b.RenderMode, b.SampleSize);
        if (sample < alpha) edge = edge - b.EdgeGain * (alpha - sample);
      }
      laneM[lane] = edge;
    }
  }
  occ = R::Load(laneOcc);
  n = R::Load(laneN);
  m = R::Load(laneM);
}

// Whether the new pixels of a block whose snapshot pixels are `source`
// follow from their distances, snapshot and host pixels alone (see Options).
template <class R, class O>
LANES_INLINE bool DecidedByPixels(const PixelBand &b, typename R::Pixels source) {
  static_assert(O::SharesBlocks);
  if constexpr (O::PixelsAlone) return true;
  const auto alpha = typename R::Pixels(static_cast<int32_t>(0xFFu << b.ChannelShift[Alpha]));
  return R::SamePixels(source & alpha, typename R::Pixels(0));
}

// Whether the block at x may take its twin's new pixels: its snapshot pixels
// are the twin's, its host pixels the same, and they alone decide.
template <class R, class O>
LANES_INLINE bool TwinServes(const PixelBand &b, const TwinRow &twin, int32_t x, const uint8_t *dst,
                             const uint8_t *src) {
  if (twin.Lit == nullptr) return false;
  const typename R::Pixels source = R::LoadPixels(src + 4 * x);
  return R::SamePixels(source, R::LoadPixels(twin.Source + 4 * x)) &&
         R::SamePixels(R::LoadPixels(dst + 4 * x), source) && DecidedByPixels<R, O>(b, source);
}

template <class R> LANES_INLINE void TakeTwins(const TwinRow &twin, int32_t x, uint8_t *dst) {
  R::StorePixels(dst + 4 * x, R::LoadPixels(twin.Lit + 4 * x));
}

// Pixels x0 … x0 + R::Lanes − 1 of a row, as the plain pass lights each;
// their shade as given, or computed when a step needs it.
template <class R, class O>
LANES_INLINE void LightPixels(const PixelBand &b, const RowValues &row, int32_t x0, uint8_t *dst,
                              const uint8_t *src, Shade<R> &shade) {
  const R x = R::Count(x0);
  const R offsetX = x - b.LightX;
  const R d2 = offsetX * offsetX + row.OffsetY2;
  const auto inside = d2 < b.FalloffSquared;
  if (!Any(inside)) {
    if (O::Fade) R::StorePixels(dst, OpaqueBlack<R>(b));
    return;
  }
  const typename R::Pixels original = R::LoadPixels(dst), source = R::LoadPixels(src);
  const R a = R::ByteOf(source, b.ChannelShift[Alpha]);
  // With the edge light alone only pixels it lights change; the others keep
  // their bytes, which the plain pass writes back as they were.
  constexpr bool edgesAlone = O::EdgesAlone;
  if (edgesAlone && !Any(inside & (a != 0.0))) return;

  // The falloff factor, the ramp position and the colour only for the steps
  // that read them.
  const R L = O::Edges || O::Fade ? 1.0 - d2 / b.FalloffSquared : R(0.0);
  R &p = shade.p, &f = shade.f;
  Channels<R> &col = shade.col;
  auto colour = [&]() {
    if (shade.Ready) return;
    shade.Ready = true;
    if (!shade.Placed) p = RampPosition(b, d2);
    col = RampColour(b, p);
    f = Max(Max(Max(col.c[0], col.c[1]), col.c[2]), col.c[3]);
  };

  R occ = 0.0, n = 255.0, m = 0.0;
  // With rays but neither the haze nor the probes, only pixels with alpha
  // read a step toward the light: a block without any keeps (0, 255).
  constexpr bool alphaAloneSteps = O::Rays && !O::Haze && !O::Edges;
  if constexpr (O::Edges || O::Rays) {
    if (!alphaAloneSteps || Any(inside & (a != 0.0))) {
      const R towardX = b.LightX - x;
      const R g = Max(Abs(towardX), R(row.ReachY));
      const auto atLight = d2 <= 0.0;
      const R dx = Select(atLight, R(1.0), towardX / g);
      const R dy = Select(atLight, R(1.0), row.TowardY / g);
      if (O::Rays || !b.LanedProbes)
        TraceAndProbe<R, O>(b, row, x0, inside, a, L, dx, dy, occ, n, m);
      if (O::Edges && b.LanedProbes) m = EdgeLightLanes(b, row, x0, x, inside, a, L, dx, dy);
    }
  }

  // Each step's factors first, then the channels one by one through the
  // steps in the formula's order, alpha first, which the fade reads: a
  // channel's value is all that is carried from step to step.
  typename R::Mask lit{}, brighter{};
  bool anyLit = false;
  R s = 0.0;
  if constexpr (O::Edges) {
    lit = m != 0.0;
    anyLit = Any(lit);
    if (edgesAlone && !anyLit) return;
    if (anyLit) {
      colour();
      s = m * L / 255.0;
      brighter = s > 0.0;
    }
  }
  // An opaque pixel gets a haze of exactly zero.
  bool hazed = false;
  R h = 0.0;
  if constexpr (O::Haze) {
    hazed = O::Rays || Any(inside & (a != 255.0));
    if (hazed) {
      colour();
      h = (255.0 - a) * (1.0 - p) * b.HazeDensity / 255.0;
    }
  }
  R d = 0.0;
  if constexpr (O::Fade) {
    const R G = b.FadeGain * occ;
    d = Select(G >= n, R(0.0), L * (n - G) / n);
  }
  R rayHaze = 0.0;
  if constexpr (O::Haze && O::Rays) rayHaze = (1.0 - p) * b.HazeDensity * (n - occ) / n;

  // The edge light and the haze on channel k.
  auto lightAndHaze = [&](int32_t k) {
    R v = R::ByteOf(original, b.ChannelShift[k]);
    if (O::Edges && anyLit) {
      const R qk = R::ByteOf(source, b.ChannelShift[k]);
      v = k == Alpha ? Select(lit, qk, v)
                     : Select(lit, Min(a, qk + s * Select(brighter, col.c[k], f)), v);
    }
    if (O::Haze && hazed) v = v + h * col.c[k];
    return v;
  };
  // 0 below 0 (and for NaN), 255 above 255, else truncated: the byte.
  auto byteOf = [&](R v, int32_t k) {
    if constexpr (O::Haze && O::Rays) v = v + rayHaze * col.c[k];
    return PlaceByte(Min(R(255.0), Max(R(0.0), v)), b.ChannelShift[k]);
  };
  R alpha = lightAndHaze(Alpha);
  if constexpr (O::Fade) alpha = Max(alpha, 255.0 - 255.0 * d);
  typename R::Pixels lightened = byteOf(alpha, Alpha);
  for (int32_t k = 0; k < Alpha; ++k) {
    R v = lightAndHaze(k);
    if constexpr (O::Fade) v = Min(alpha, v * d);
    lightened = lightened | byteOf(v, k);
  }

  // Beyond the circle: unchanged, or opaque black with the fade.
  const typename R::Pixels beyond = O::Fade ? OpaqueBlack<R>(b) : original;
  R::StorePixels(dst, R::SelectPixels(inside, lightened, beyond));
}

// Pixels a run of alpha 0 starts at, 16 at a time.
constexpr int32_t ClearRun = 16;
inline bool ClearAlpha(const uint8_t *alpha) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(alpha));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) == 0xFFFF;
}

// The pixels from x to end, fewer than a block, one at a time.
template <class O>
void LightRangeTail(const PixelBand &b, const RowValues &row, int32_t x, int32_t end, uint8_t *dst,
                    const uint8_t *src, const TwinRow &twin) {
  for (; x < end; ++x) {
    if constexpr (O::SharesBlocks) {
      if (TwinServes<Reals1, O>(b, twin, x, dst, src)) {
        TakeTwins<Reals1>(twin, x, dst);
        continue;
      }
    }
    Shade<Reals1> shade{};
    LightPixels<Reals1, O>(b, row, x, dst + 4 * x, src + 4 * x, shade);
  }
}

// Whether the ClearRun pixels from x on may all take their twin's new
// pixels (TwinServes, 16 bytes at a time).
template <class O>
inline bool TwinServesRun(const PixelBand &b, const TwinRow &twin, int32_t x, const uint8_t *dst,
                          const uint8_t *src) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFFu << b.ChannelShift[Alpha]));
  __m128i differ = _mm_setzero_si128();
  for (int32_t i = 4 * x; i < 4 * (x + ClearRun); i += 16) {
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
    const __m128i host = _mm_loadu_si128(reinterpret_cast<const __m128i *>(dst + i));
    const __m128i theirs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(twin.Source + i));
    differ = _mm_or_si128(differ,
                          _mm_or_si128(_mm_xor_si128(source, host), _mm_xor_si128(source, theirs)));
    if constexpr (!O::PixelsAlone) differ = _mm_or_si128(differ, _mm_and_si128(source, alpha));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
}

// How many pixels from x on the twin row serves (a run, a block or none),
// their new pixels taken.
template <class R, class O>
LANES_INLINE int32_t TakenFromTwin(const PixelBand &b, const TwinRow &twin, int32_t x, int32_t end,
                                   uint8_t *dst, const uint8_t *src) {
  if constexpr (!O::SharesBlocks) {
    return 0;
  } else {
    if (twin.Lit == nullptr) return 0;
    if (x <= end - ClearRun && TwinServesRun<O>(b, twin, x, dst, src)) {
      std::memcpy(dst + 4 * x, twin.Lit + 4 * x, 4 * ClearRun);
      return ClearRun;
    }
    if (!TwinServes<R, O>(b, twin, x, dst, src)) return 0;
    TakeTwins<R>(twin, x, dst);
    return R::Lanes;
  }
}

// LightRange with the haze, whose blocks all read their ramp positions: a
// group of blocks at a time, first those the twin row serves, then the ramp
// positions of the others (see LightInMirroredPairs), then their pixels.
template <class R, class O>
void LightHazedRange(const PixelBand &b, const RowValues &row, int32_t x, int32_t end, uint8_t *dst,
                     const uint8_t *src, const TwinRow &twin) {
  static_assert(O::Haze && ClearRun % R::Lanes == 0);
  while (x <= end - R::Lanes) {
    constexpr int32_t Group = 16;
    int32_t blocks[Group];
    R positions[Group];
    int32_t count = 0;
    while (count < Group && x <= end - R::Lanes) {
      const int32_t taken = TakenFromTwin<R, O>(b, twin, x, end, dst, src);
      if (taken == 0) blocks[count++] = x;
      x += taken > 0 ? taken : R::Lanes;
    }
    for (int32_t g = 0; g < count; ++g)
      positions[g] = RampPositionsAt<R>(b, row, blocks[g]);
    for (int32_t g = 0; g < count; ++g) {
      Shade<R> shade{};
      shade.Placed = true;
      shade.p = positions[g];
      LightPixels<R, O>(b, row, blocks[g], dst + 4 * blocks[g], src + 4 * blocks[g], shade);
    }
  }
  LightRangeTail<O>(b, row, x, end, dst, src, twin);
}

template <class R, class O>
void LightRange(const PixelBand &b, const RowValues &row, int32_t x, int32_t end, uint8_t *dst,
                const uint8_t *src, const TwinRow &twin) {
  if constexpr (O::Haze) {
    LightHazedRange<R, O>(b, row, x, end, dst, src, twin);
    return;
  }
  static_assert(ClearRun % R::Lanes == 0);
  // With the edge light alone, runs of pixels without alpha keep their bytes:
  // they are passed over in the alpha plane, their pixels never read.
  const uint8_t *alpha =
      O::EdgesAlone ? b.Frame->Alpha + static_cast<ptrdiff_t>(row.Y) * b.Width : nullptr;
  while (x <= end - R::Lanes) {
    if (O::EdgesAlone && x <= end - ClearRun && ClearAlpha(alpha + x)) {
      x += ClearRun;
      continue;
    }
    if (const int32_t taken = TakenFromTwin<R, O>(b, twin, x, end, dst, src)) {
      x += taken;
      continue;
    }
    Shade<R> shade{};
    LightPixels<R, O>(b, row, x, dst + 4 * x, src + 4 * x, shade);
    x += R::Lanes;
  }
  LightRangeTail<O>(b, row, x, end, dst, src, twin);
}

int32_t Clamp(int32_t x, int32_t width) { return x < 0 ? 0 : x > width ? width : x; }

// Pixels x and mirror − x have the same distance (|LightX| is bounded, so
// these are exact). Blocks right of the light are paired with their mirror
// images while both lie inside the row; the rest is lit plainly.
template <class R, class O>
void LightInMirroredPairs(const PixelBand &b, const RowValues &row, int32_t mirror, uint8_t *dst,
                          const uint8_t *src, const TwinRow &twin) {
  const int32_t firstRight = (mirror >> 1) + 1; // the first pixel right of mirror / 2
  int32_t right = firstRight;
  auto paired = [&](int32_t r) {
    return r <= b.Width - R::Lanes && mirror - r - R::Lanes + 1 >= 0;
  };
  while (paired(right)) {
    // A group of pairs at a time: first which blocks the twin row serves,
    // then the ramp positions of the others, independent of each other so
    // that the processor overlaps their long chains of operations, then the
    // pixels.
    constexpr int32_t Group = 16;
    bool rightFromTwin[Group], leftFromTwin[Group];
    R positions[Group];
    int32_t count = 0;
    for (int32_t r = right; count < Group && paired(r); ++count, r += R::Lanes) {
      rightFromTwin[count] = TwinServes<R, O>(b, twin, r, dst, src);
      leftFromTwin[count] = TwinServes<R, O>(b, twin, mirror - r - R::Lanes + 1, dst, src);
    }
    for (int32_t g = 0; g < count; ++g)
      if (O::FadeAlone)
        positions[g] = R(0.0);
      else if (!rightFromTwin[g] || !leftFromTwin[g])
        positions[g] = RampPositionsAt<R>(b, row, right + g * R::Lanes);
    for (int32_t g = 0; g < count; ++g, right += R::Lanes) {
      const int32_t left = mirror - right - R::Lanes + 1;
      if (rightFromTwin[g]) TakeTwins<R>(twin, right, dst);
      if (leftFromTwin[g]) TakeTwins<R>(twin, left, dst);
      if (rightFromTwin[g] && leftFromTwin[g]) continue;
      // A mirror image whose pixels are those of the block right of the
      // light, reversed, takes that block's new pixels reversed (read before
      // the block right of it is lit).
      const typename R::Pixels source = R::LoadPixels(src + 4 * right);
      const bool same = !leftFromTwin[g] && !rightFromTwin[g] &&
                        R::SamePixels(R::LoadPixels(src + 4 * left), R::ReversedPixels(source)) &&
                        R::SamePixels(R::LoadPixels(dst + 4 * left),
                                      R::ReversedPixels(R::LoadPixels(dst + 4 * right))) &&
                        DecidedByPixels<R, O>(b, source);
      Shade<R> shade{};
      shade.Placed = true;
      shade.p = positions[g];
      if (!rightFromTwin[g])
        LightPixels<R, O>(b, row, right, dst + 4 * right, src + 4 * right, shade);
      if (same) {
        R::StorePixels(dst + 4 * left, R::ReversedPixels(R::LoadPixels(dst + 4 * right)));
        continue;
      }
      if (leftFromTwin[g]) continue;
      shade = Mirrored(shade);
      LightPixels<R, O>(b, row, left, dst + 4 * left, src + 4 * left, shade);
    }
  }
  const int32_t leftEnd = mirror - firstRight + 1, leftStart = mirror - right + 1;
  LightRange<R, O>(b, row, 0, Clamp(leftStart, b.Width), dst, src, twin);
  LightRange<R, O>(b, row, Clamp(leftEnd, b.Width), Clamp(firstRight, b.Width), dst, src, twin);
  LightRange<R, O>(b, row, Clamp(right, b.Width), b.Width, dst, src, twin);
}

template <class R, class O>
void LightRow(const PixelBand &b, int32_t y, uint8_t *dst, const uint8_t *src,
              const TwinRow &twin) {
  const double offsetY = static_cast<double>(y) - b.LightY;
  const double towardY = b.LightY - static_cast<double>(y);
  // A walk takes steps k ≤ L × Shadow with L ≤ 1, and always its first.
  const int32_t reach = b.Shadow <= 1.0 ? 1 : b.Shadow <= 64.0 ? static_cast<int32_t>(b.Shadow) : 0;
  const RowValues row{y, offsetY * offsetY, towardY, __builtin_fabs(towardY), reach};
  const double twiceLight = 2.0 * b.LightX;
  // Rows whose probes sample windows pixel by pixel (the other qualities and
  // samplings) are lit in order: walked in mirrored pairs, the 32-bit
  // build's high-quality frames took more than twice as long, all of it in
  // the probes' conversions of window bounds. So are rows with shadow rays:
  // in pairs, the rays of two regions shared the processor's cache and the
  // frames were slower. The edge light
  // alone computes colours only where it lights a pixel: its blocks gain
  // nothing from their mirror images.
  if constexpr (O::Rays || !(O::Haze || O::FadeAlone)) {
    LightRange<R, O>(b, row, 0, b.Width, dst, src, twin);
  } else {
    if ((O::Edges && !b.LanedProbes) || __builtin_floor(twiceLight) != twiceLight)
      LightRange<R, O>(b, row, 0, b.Width, dst, src, twin);
    else
      LightInMirroredPairs<R, O>(b, row, static_cast<int32_t>(twiceLight), dst, src, twin);
  }
}

template <class R> void Logarithms(const double *in, double *out, int32_t count) {
  int32_t i = 0;
  for (; i <= count - R::Lanes; i += R::Lanes)
    Store(out + i, Logarithm(R::Load(in + i)));
  for (; i < count; ++i)
    out[i] = NaturalLog(in[i]);
}

template <class R, int32_t... Sets>
constexpr PixelPathBuild BuildOf(std::integer_sequence<int32_t, Sets...>) {
  return {{&LightRow<R, Options<Sets>>...}, &Logarithms<R>};
}

template <class R> constexpr PixelPathBuild PathBuild() {
  return BuildOf<R>(std::make_integer_sequence<int32_t, RowOptionSets>());
}

} // namespace
