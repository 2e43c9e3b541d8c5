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

namespace {

template <int32_t Set> struct Options {
  static constexpr bool Edges = (Set & RowEdges) != 0;
  static constexpr bool Haze = (Set & RowHaze) != 0;
  static constexpr bool Fade = (Set & RowFade) != 0;
  static constexpr bool Rays = (Set & RowRays) != 0;
};

struct RowValues {
  int32_t Y;
  double OffsetY2; // (y − LightY)²
  double TowardY;  // LightY − y
  double ReachY;   // |LightY − y|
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

// 0 below 0 (and for NaN), 255 above 255, else truncated: a channel's byte.
template <class R>
LANES_INLINE typename R::Pixels PixelsOf(const PixelBand &b, const Channels<R> &v) {
  typename R::Pixels p = PlaceByte(Min(R(255.0), Max(R(0.0), v.c[0])), b.ChannelShift[0]);
  for (int32_t j = 1; j < 4; ++j)
    p = p | PlaceByte(Min(R(255.0), Max(R(0.0), v.c[j])), b.ChannelShift[j]);
  return p;
}

// LookupRamp with scale 1, lane by lane: the blend of the entries around
// e = p × 255, truncated.
template <class R> LANES_INLINE Channels<R> RampColour(const PixelBand &b, R p) {
  R e = p * 255.0;
  e = Select((e > 255.0) | IsNaN(e), R(255.0), e);
  e = Select(e < 0.0, R(0.0), e);
  // e is not below 0 here, so truncation is the floor.
  const auto i = Truncate(e);
  const R entry = R::OfInts(i);
  const R t = e - entry;
  const Channels<R> lower = ChannelsOf<R>(b, R::Gather(b.Ramp, i));
  const Channels<R> upper = ChannelsOf<R>(b, R::Gather(b.Ramp, Minimum(i + 1, 255)));
  const auto top = entry > 254.0; // then upper is entry 255 itself
  Channels<R> col;
  for (int32_t k = 0; k < 4; ++k)
    col.c[k] =
        Select(top, upper.c[k], R::OfInts(Truncate((1.0 - t) * lower.c[k] + t * upper.c[k])));
  return col;
}

// A block's ramp positions, colours and their peaks, once computed: the
// pixels as far left of a light on a whole or half column as others are
// right of it have exactly the same distances, so they take them mirrored.
template <class R> struct Shade {
  bool Ready;
  R p, f;
  Channels<R> col;
};

template <class R> LANES_INLINE Shade<R> Mirrored(const Shade<R> &s) {
  Shade<R> m{s.Ready, Reversed(s.p), Reversed(s.f), {}};
  for (int32_t k = 0; k < 4; ++k)
    m.col.c[k] = Reversed(s.col.c[k]);
  return m;
}

template <class R> LANES_INLINE void AddLight(Channels<R> &v, R h, const Channels<R> &col) {
  for (int32_t k = 0; k < 4; ++k)
    v.c[k] = v.c[k] + h * col.c[k];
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

// The edge light m of the lanes with alpha inside the circle, from probes in
// lanes.
template <class R>
LANES_INLINE R EdgeLightLanes(const PixelBand &b, const RowValues &row, R x,
                              typename R::Mask inside, R a, R L, R dx, R dy) {
  const auto probing = inside & (a != 0.0);
  if (!Any(probing)) return 0.0;
  const R N = L * b.Shadow;
  R m = 0.0;
  if (b.Lighten) {
    const R sample = ProbeLanes(b, row.Y, +1, x, dx, dy, N, probing);
    m = Select(sample < a, m + b.EdgeGain * (a - sample), m);
  }
  if (b.Darken) {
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
    // The lanes' rays two at a time, so that their distance reads overlap.
    int32_t waiting = -1;
    for (int32_t lane = 0; lane < W; ++lane) {
      if ((insideLanes & (1 << lane)) == 0) continue;
      if (!O::Haze && laneA[lane] == 0.0) continue;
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
  const typename R::Pixels original = R::LoadPixels(dst);
  const Channels<R> q = ChannelsOf<R>(b, R::LoadPixels(src));
  const R a = q.c[Alpha];
  // With the edge light alone only pixels it lights change; the others keep
  // their bytes, which the plain pass writes back as they were.
  constexpr bool edgesAlone = O::Edges && !O::Haze && !O::Fade;
  if (edgesAlone && !Any(inside & (a != 0.0))) return;
  Channels<R> v = ChannelsOf<R>(b, original);

  // The falloff factor, the ramp position and the colour only for the steps
  // that read them.
  const R L = O::Edges || O::Fade ? 1.0 - d2 / b.FalloffSquared : R(0.0);
  R &p = shade.p, &f = shade.f;
  Channels<R> &col = shade.col;
  auto colour = [&]() {
    if (shade.Ready) return;
    shade.Ready = true;
    p = Logarithm(d2 + 1.0) / b.LogFalloff;
    col = RampColour(b, p);
    f = Max(Max(Max(col.c[0], col.c[1]), col.c[2]), col.c[3]);
  };

  R occ = 0.0, n = 255.0, m = 0.0;
  if constexpr (O::Edges || O::Rays) {
    const R towardX = b.LightX - x;
    const R g = Max(Abs(towardX), R(row.ReachY));
    const auto atLight = d2 <= 0.0;
    const R dx = Select(atLight, R(1.0), towardX / g);
    const R dy = Select(atLight, R(1.0), row.TowardY / g);
    if (O::Rays || !b.LanedProbes) TraceAndProbe<R, O>(b, row, x0, inside, a, L, dx, dy, occ, n, m);
    if (O::Edges && b.LanedProbes) m = EdgeLightLanes(b, row, x, inside, a, L, dx, dy);
  }

  if constexpr (O::Edges) {
    const auto lit = m != 0.0;
    if (edgesAlone && !Any(lit)) return;
    if (Any(lit)) {
      colour();
      const R s = m * L / 255.0;
      const auto brighter = s > 0.0;
      for (int32_t k = 0; k < Alpha; ++k)
        v.c[k] = Select(lit, Min(a, q.c[k] + s * Select(brighter, col.c[k], f)), v.c[k]);
      v.c[Alpha] = Select(lit, q.c[Alpha], v.c[Alpha]);
    }
  }

  // An opaque pixel gets a haze of exactly zero.
  if constexpr (O::Haze) {
    if (O::Rays || Any(inside & (a != 255.0))) {
      colour();
      const R h = (255.0 - a) * (1.0 - p) * b.HazeDensity / 255.0;
      AddLight(v, h, col);
    }
  }

  if constexpr (O::Fade) {
    const R G = b.FadeGain * occ;
    const R d = Select(G >= n, R(0.0), L * (n - G) / n);
    const R alpha = Max(v.c[Alpha], 255.0 - 255.0 * d);
    for (int32_t k = 0; k < Alpha; ++k)
      v.c[k] = Min(alpha, v.c[k] * d);
    v.c[Alpha] = alpha;
  }

  if constexpr (O::Haze && O::Rays) {
    const R h = (1.0 - p) * b.HazeDensity * (n - occ) / n;
    AddLight(v, h, col);
  }

  // Beyond the circle: unchanged, or opaque black with the fade.
  const typename R::Pixels beyond = O::Fade ? OpaqueBlack<R>(b) : original;
  R::StorePixels(dst, R::SelectPixels(inside, PixelsOf(b, v), beyond));
}

template <class R, class O>
void LightRange(const PixelBand &b, const RowValues &row, int32_t x, int32_t end, uint8_t *dst,
                const uint8_t *src) {
  for (; x <= end - R::Lanes; x += R::Lanes) {
    Shade<R> shade{};
    LightPixels<R, O>(b, row, x, dst + 4 * x, src + 4 * x, shade);
  }
  for (; x < end; ++x) {
    Shade<Reals1> shade{};
    LightPixels<Reals1, O>(b, row, x, dst + 4 * x, src + 4 * x, shade);
  }
}

int32_t Clamp(int32_t x, int32_t width) { return x < 0 ? 0 : x > width ? width : x; }

template <class R, class O>
void LightRow(const PixelBand &b, int32_t y, uint8_t *dst, const uint8_t *src) {
  const double offsetY = static_cast<double>(y) - b.LightY;
  const double towardY = b.LightY - static_cast<double>(y);
  const RowValues row{y, offsetY * offsetY, towardY, __builtin_fabs(towardY)};
  const double twiceLight = 2.0 * b.LightX;
  // Rows whose probes sample windows pixel by pixel (the other qualities and
  // samplings) are lit in order: walked in mirrored pairs, the 32-bit
  // build's high-quality frames took 2.3 s instead of 1.0 s under wine, all
  // of it in the probes' conversions of window bounds. So are rows with
  // shadow rays: in pairs, the rays of two regions shared the processor's
  // cache (a frame of all four with Raytracing 8 % slower).
  if (O::Rays || !(O::Haze || O::Edges) || (O::Edges && !b.LanedProbes) ||
      __builtin_floor(twiceLight) != twiceLight) {
    LightRange<R, O>(b, row, 0, b.Width, dst, src);
    return;
  }
  // Pixels x and mirror − x have the same distance (|LightX| is bounded, so
  // these are exact). Blocks right of the light are paired with their mirror
  // images while both lie inside the row; the rest is lit plainly.
  const int32_t mirror = static_cast<int32_t>(twiceLight);
  const int32_t firstRight = (mirror >> 1) + 1; // the first pixel right of mirror / 2
  int32_t right = firstRight;
  for (; right <= b.Width - R::Lanes && mirror - right - R::Lanes + 1 >= 0; right += R::Lanes) {
    const int32_t left = mirror - right - R::Lanes + 1;
    Shade<R> shade{};
    LightPixels<R, O>(b, row, right, dst + 4 * right, src + 4 * right, shade);
    shade = Mirrored(shade);
    LightPixels<R, O>(b, row, left, dst + 4 * left, src + 4 * left, shade);
  }
  const int32_t leftEnd = mirror - firstRight + 1, leftStart = mirror - right + 1;
  LightRange<R, O>(b, row, 0, Clamp(leftStart, b.Width), dst, src);
  LightRange<R, O>(b, row, Clamp(leftEnd, b.Width), Clamp(firstRight, b.Width), dst, src);
  LightRange<R, O>(b, row, Clamp(right, b.Width), b.Width, dst, src);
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
