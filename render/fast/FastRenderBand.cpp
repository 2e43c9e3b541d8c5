// RenderBandFast: the light render pass computed from FastFrame's alpha data,
// byte for byte the result of RenderBand. Settings it was not made for (a
// position, gain or image it cannot vouch for) go to the plain pass instead.
// Owns no state; reads FastFrame, SourceSnapshot and RenderAborted.
#include <cmath>
#include <cstddef>

#include "frame/HostServices.h"
#include "frame/PluginState.h"
#include "render/FastRenderPass.h"
#include "render/RealConversion.h"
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
  c.LogFalloff = std::log(c.FalloffSquared + 1.0);
  return c;
}

// Settings whose arithmetic stays finite and whose walks stay near the image:
// the only ones the fast pass answers for. Everything else is the plain
// pass's, NaN and huge values included.
bool FastPassApplies(const RenderSettings &s, const BandConstants &c, const ImageBlock *image,
                     int32_t alphaIndex, int32_t firstRow, int32_t lastRow) {
  constexpr double Reach = 1.0e7;  // light positions, in pixels
  constexpr double Gain = 1.0e100; // any gain beyond saturates every byte anyway
  if (!FastFrameMatches(alphaIndex)) return false;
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

// The light's colour at ramp position p, as LookupRamp gives it with scale 1.
void RampColour(const uint8_t *ramp, double p, uint8_t col[4]) {
  double e = p * 255.0;
  if (e > 255.0 || e != e) e = 255.0;
  if (e < 0.0) e = 0.0;
  const int32_t i = static_cast<int32_t>(std::floor(e));
  if (i > 254) {
    for (int32_t k = 0; k < 4; ++k)
      col[k] = ramp[255 * 4 + k];
    return;
  }
  const double t = e - i;
  const uint8_t *lower = ramp + i * 4;
  const uint8_t *upper = lower + 4;
  for (int32_t k = 0; k < 4; ++k) {
    const double value = (1.0 - t) * lower[k] + t * upper[k];
    col[k] = LowByteOfTruncated(value);
  }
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
    const double L = 1.0 - d2 / c.FalloffSquared;

    // The ramp position and colour only where some step uses them.
    double p = 0.0;
    uint8_t col[4] = {0, 0, 0, 0};
    bool coloured = false;
    auto colour = [&]() {
      if (coloured) return;
      p = std::log(d2 + 1.0) / c.LogFalloff;
      RampColour(ramp, p, col);
      coloured = true;
    };

    double dx = 1.0, dy = 1.0;
    if (!(d2 <= 0.0)) {
      const double g = Max(std::fabs(lightX - x), reachY);
      dx = (lightX - x) / g;
      dy = towardY / g;
    }

    double occ = 0.0, n = 255.0;
    if (s.Rays && (s.Glow || a != 0)) {
      const RayResult ray = TraceLightRayFast(FastFrame, x, r.Y, dx, dy, lightX, lightY);
      occ = ray.Occlusion;
      n = ray.Count;
    }

    double m = 0.0;
    if (edges && a != 0) {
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
      uint8_t peak = col[0];
      for (int32_t k = 1; k < 4; ++k)
        if (col[k] > peak) peak = col[k];
      const double f = peak;
      const double sl = m * L / 255.0;
      for (int32_t k = 0; k < 4; ++k) {
        if (k == A) continue;
        if (sl > 0.0)
          v[k] = Min(a, q[k] + sl * col[k]);
        else
          v[k] = Min(a, q[k] + sl * f);
      }
      v[A] = q[A];
    }

    // An opaque pixel gets a haze of exactly zero.
    if (s.Glow && a != 255) {
      colour();
      const double h = (255 - a) * (1.0 - p) * c.HazeDensity / 255.0;
      for (int32_t k = 0; k < 4; ++k)
        v[k] = v[k] + h * col[k];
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
      for (int32_t k = 0; k < 4; ++k)
        v[k] = v[k] + h * col[k];
    }

    for (int32_t k = 0; k < 4; ++k)
      dst[k] = ChannelByte(v[k]);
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
