// RenderBandFast: the light render pass computed from FastFrame's alpha data,
// byte for byte the result of RenderBand. Settings it was not made for (a
// position, gain or image it cannot vouch for) go to the plain pass instead.
// Owns no state; reads FastFrame, SourceSnapshot and RenderAborted.
#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "frame/HostServices.h"
#include "frame/PluginState.h"
#include "render/FastRenderPass.h"
#include "render/Logarithm.h"
#include "render/fast/FastFrameData.h"
#include "render/fast/FastProbes.h"
#include "render/fast/FastShadowRay.h"

namespace {

double Min(double a, double b) { return b < a ? b : a; }
double Max(double a, double b) { return a < b ? b : a; }

// Without an open panel there is nobody to press escape: the band goes on.
bool EscapePressed() { return PanelDialog != nullptr && TBTestEscape(PanelDialog) != 0; }

// The per-band constants, as the plain pass computes them.
struct BandConstants {
  double EdgeGain;
  double HazeDensity;
  double FadeGain;
  double FalloffSquared;
  double LogFalloff;
};

BandConstants ComputeConstants(const RenderSettings &s) {
  BandConstants c;
  c.EdgeGain = s.Force * 0.04 * s.ShadeForce * 0.01;
  c.HazeDensity = s.Rays ? s.Force * s.Multiplier * 0.0004 : s.Force * s.Multiplier * 0.0008;
  c.FadeGain = 0.5 * s.FadeMultiplier;
  const double falloff = s.Falloff;
  c.FalloffSquared = falloff * falloff;
  c.LogFalloff = NaturalLog(c.FalloffSquared + 1.0);
  return c;
}

// Settings whose arithmetic stays finite and whose walks stay near the image:
// the only ones the fast pass answers for. Everything else is the plain
// pass's, NaN and huge values included.
bool FastPassApplies(const RenderSettings &s, const BandConstants &c, const ImageBlock *image,
                     int32_t alphaIndex, int32_t firstRow, int32_t lastRow) {
  constexpr double Reach = 1.0e7;  // light positions, in pixels
  constexpr double Gain = 1.0e100; // any gain beyond saturates every byte anyway
  if (!FastFrameServes(alphaIndex, s)) return false;
  if (image == nullptr || image->Width != FastFrame.Width || image->Height != FastFrame.Height ||
      image->Pixels == nullptr || image->Pixels == SourceSnapshot.Pixels)
    return false;
  if (firstRow <= lastRow && (firstRow < 0 || lastRow >= image->Height)) return false;
  if (!(std::fabs(s.LightX) <= Reach) || !(std::fabs(s.LightY) <= Reach)) return false;
  if (!(std::fabs(c.EdgeGain) <= Gain) || !(std::fabs(c.HazeDensity) <= Gain) ||
      !(std::fabs(c.FadeGain) <= Gain))
    return false;
  return true;
}

// The light's colour at ramp position p, as LookupRamp gives it with scale 1,
// as reals in two pairs of channels (0, 1) and (2, 3): the same products and
// sums, two lanes at a time.
struct Colour {
  __m128d Low, High;
};

__m128d BytePairToReals(const uint8_t *bytes) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pair = _mm_cvtsi32_si128(bytes[0] | bytes[1] << 8);
  return _mm_cvtepi32_pd(_mm_unpacklo_epi16(_mm_unpacklo_epi8(pair, zero), zero));
}

Colour RampColour(const uint8_t *ramp, double p) {
  double e = p * 255.0;
  if (e > 255.0 || e != e) e = 255.0;
  if (e < 0.0) e = 0.0;
  // e is not below 0 here, so truncation is the floor.
  const int32_t i = static_cast<int32_t>(e);
  if (i > 254) return Colour{BytePairToReals(ramp + 255 * 4), BytePairToReals(ramp + 255 * 4 + 2)};
  const double t = e - i;
  const uint8_t *lower = ramp + i * 4;
  const __m128d keep = _mm_set1_pd(1.0 - t), take = _mm_set1_pd(t);
  // Blended values lie in 0 … 255, where truncation is the conversion's own.
  auto blend = [&](int32_t k) {
    const __m128d value = _mm_add_pd(_mm_mul_pd(keep, BytePairToReals(lower + k)),
                                     _mm_mul_pd(take, BytePairToReals(lower + 4 + k)));
    return _mm_cvtepi32_pd(_mm_cvttpd_epi32(value));
  };
  return Colour{blend(0), blend(2)};
}

// A ramp colour kept as its four bytes, and back.
uint32_t BytesOfColour(const Colour &col) {
  const __m128i words =
      _mm_packs_epi32(_mm_unpacklo_epi64(_mm_cvttpd_epi32(col.Low), _mm_cvttpd_epi32(col.High)),
                      _mm_setzero_si128());
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

Colour ColourOfBytes(uint32_t bytes) {
  uint8_t b[4];
  std::memcpy(b, &bytes, 4);
  return Colour{BytePairToReals(b), BytePairToReals(b + 2)};
}

// v[k] + h × col[k] for all four channels.
void AddLight(double v[4], double h, const Colour &col) {
  const __m128d hh = _mm_set1_pd(h);
  _mm_storeu_pd(v, _mm_add_pd(_mm_loadu_pd(v), _mm_mul_pd(hh, col.Low)));
  _mm_storeu_pd(v + 2, _mm_add_pd(_mm_loadu_pd(v + 2), _mm_mul_pd(hh, col.High)));
}

// Clamped to 0 … 255 and truncated, as ChannelByte writes finite values.
void WritePixel(uint8_t *dst, const double v[4]) {
  const __m128d low = _mm_setzero_pd(), high = _mm_set1_pd(255.0);
  const __m128i a = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_loadu_pd(v), low), high));
  const __m128i b = _mm_cvttpd_epi32(_mm_min_pd(_mm_max_pd(_mm_loadu_pd(v + 2), low), high));
  const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(a, b), _mm_setzero_si128());
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(dst, &bytes, 4);
}

struct RowContext {
  const RenderSettings *Settings;
  BandConstants Constants;
  int32_t A;
  int32_t Width;
  int32_t Y;
};

void RenderRow(const RowContext &r, uint8_t *dst, const uint8_t *src) {
  const RenderSettings &s = *r.Settings;
  const BandConstants &c = r.Constants;
  const int32_t A = r.A;
  const double lightX = s.LightX, lightY = s.LightY;
  const double y = r.Y;
  const double offsetY = y - lightY;
  const double offsetY2 = offsetY * offsetY;
  const double towardY = lightY - y;
  const double reachY = std::fabs(towardY);
  const uint8_t *ramp = &s.ColourRamp[0][0];
  const bool edges = s.Lighten || s.Darken;
  const bool hazeRays = s.Glow && s.Rays;
  // Only the fade and the ray haze read a shadow ray's result.
  const bool rayUsed = s.Rays && (s.Glow || s.DistanceFade);

  // With the light on a whole or half column, pixels as far left of it as
  // others are right of it have exactly the same distance: their ramp
  // positions and colours are taken once. Keyed by twice the distance.
  constexpr int32_t MirrorKeys = 2048;
  double mirrorPositions[MirrorKeys];
  uint32_t mirrorColours[MirrorKeys];
  uint32_t mirrorFilled[MirrorKeys / 32];
  const double twiceLight = 2.0 * lightX;
  const bool mirrored = std::floor(twiceLight) == twiceLight;
  const int64_t twiceLightColumn = mirrored ? static_cast<int64_t>(twiceLight) : 0;
  if (mirrored) std::memset(mirrorFilled, 0, sizeof mirrorFilled);

  for (int32_t x = 0; x < r.Width; ++x, dst += 4, src += 4) {
    const double offsetX = x - lightX;
    const double d2 = offsetX * offsetX + offsetY2;
    if (d2 >= c.FalloffSquared) {
      if (s.DistanceFade) {
        for (int32_t k = 0; k < 4; ++k)
          dst[k] = 0;
        dst[A] = 255;
      }
      continue;
    }
    const uint8_t *q = src;
    const int32_t a = q[A];
    double v[4];
    for (int32_t k = 0; k < 4; ++k)
      v[k] = dst[k];
    // The falloff factor, the step and the ramp colour only where a step of
    // the pixel's processing uses them.
    const bool probes = edges && a != 0;
    const bool ray = rayUsed && (s.Glow || a != 0);
    const double L = probes || s.DistanceFade ? 1.0 - d2 / c.FalloffSquared : 0.0;

    double p = 0.0;
    Colour col{};
    bool coloured = false;
    auto colour = [&]() {
      if (coloured) return;
      coloured = true;
      int64_t key = 2 * static_cast<int64_t>(x) - twiceLightColumn;
      key = key < 0 ? -key : key;
      if (!mirrored || key >= MirrorKeys) {
        p = NaturalLog(d2 + 1.0) / c.LogFalloff;
        col = RampColour(ramp, p);
        return;
      }
      const uint32_t bit = 1u << (key & 31);
      if (mirrorFilled[key >> 5] & bit) {
        p = mirrorPositions[key];
        col = ColourOfBytes(mirrorColours[key]);
        return;
      }
      p = NaturalLog(d2 + 1.0) / c.LogFalloff;
      col = RampColour(ramp, p);
      mirrorPositions[key] = p;
      mirrorColours[key] = BytesOfColour(col);
      mirrorFilled[key >> 5] |= bit;
    };

    double dx = 1.0, dy = 1.0;
    if ((probes || ray) && !(d2 <= 0.0)) {
      const double g = Max(std::fabs(lightX - x), reachY);
      dx = (lightX - x) / g;
      dy = towardY / g;
    }

    double occ = 0.0, n = 255.0;
    if (ray) {
      const RayResult walk = TraceLightRayFast(FastFrame, x, r.Y, dx, dy, lightX, lightY);
      occ = walk.Occlusion;
      n = walk.Count;
    }

    double m = 0.0;
    if (probes) {
      const double N = L * s.Shadow;
      if (s.Lighten) {
        const int32_t b =
            ProbeEdgeFast(FastFrame, +1, x, r.Y, dx, dy, N, s.RenderMode, s.SampleSize);
        if (b < a) m = m + c.EdgeGain * (a - b);
      }
      if (s.Darken) {
        const int32_t b =
            ProbeEdgeFast(FastFrame, -1, x, r.Y, dx, dy, N, s.RenderMode, s.SampleSize);
        if (b < a) m = m - c.EdgeGain * (a - b);
      }
    }

    if (m != 0.0) {
      colour();
      double channels[4];
      _mm_storeu_pd(channels, col.Low);
      _mm_storeu_pd(channels + 2, col.High);
      double f = channels[0];
      for (int32_t k = 1; k < 4; ++k)
        f = channels[k] > f ? channels[k] : f;
      const double sl = m * L / 255.0;
      for (int32_t k = 0; k < 4; ++k) {
        if (k == A) continue;
        if (sl > 0.0)
          v[k] = Min(a, q[k] + sl * channels[k]);
        else
          v[k] = Min(a, q[k] + sl * f);
      }
      v[A] = q[A];
    }

    // An opaque pixel gets a haze of exactly zero.
    if (s.Glow && a != 255) {
      colour();
      const double h = (255 - a) * (1.0 - p) * c.HazeDensity / 255.0;
      AddLight(v, h, col);
    }

    if (s.DistanceFade) {
      const double G = c.FadeGain * occ;
      const double d = G >= n ? 0.0 : L * (n - G) / n;
      const double alpha = Max(v[A], 255.0 - 255.0 * d);
      for (int32_t k = 0; k < 4; ++k)
        if (k != A) v[k] = Min(alpha, v[k] * d);
      v[A] = alpha;
    }

    // A fully blocked ray adds exactly zero.
    if (hazeRays && n != occ) {
      colour();
      const double h = (1.0 - p) * c.HazeDensity * (n - occ) / n;
      AddLight(v, h, col);
    }

    WritePixel(dst, v);
  }
}

} // namespace

int32_t RenderBandFast(FilterRecord *record, ImageBlock *image, RenderSettings settings,
                       int32_t firstRow, int32_t lastRow) {
  if (!settings.Lighten && !settings.Darken && !settings.Glow && !settings.DistanceFade) return 1;
  const BandConstants constants = ComputeConstants(settings);
  const int32_t A = record->AlphaIndex;
  if (!FastPassApplies(settings, constants, image, A, firstRow, lastRow))
    return RenderBand(record, image, settings, firstRow, lastRow);
  if (firstRow > lastRow) return 1;

  const int32_t width = image->Width;
  RowContext context{&settings, constants, A, width, 0};
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    if (EscapePressed() || RenderAborted.load(std::memory_order_relaxed) != 0) {
      RenderAborted.store(1, std::memory_order_relaxed);
      return 0;
    }
    const size_t offset = static_cast<size_t>(y) * static_cast<size_t>(width) * 4u;
    context.Y = y;
    RenderRow(context, image->Pixels + offset, SourceSnapshot.Pixels + offset);
    RedrawImageArea(record, 0, y, width - 1, y);
  }
  return 1;
}
