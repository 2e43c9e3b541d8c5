// The light render pass: lights one band of rows of a job's target from its
// snapshot, asking the job's stop test before each row and telling its
// row-done call after it. Owns no state.
#include "render/RenderPass.h"

#include <cmath>
#include <cstddef>

#include "render/FloatingPointHold.h"
#include "render/LightProbes.h"
#include "render/Logarithm.h"
#include "render/RampLookup.h"
#include "render/RealConversion.h"

namespace {

// When b is NaN the comparison fails and a is returned, so a cap passed first survives a NaN
// second argument.
double Min(double a, double b) { return b < a ? b : a; }
double Max(double a, double b) { return a < b ? b : a; }

int32_t LightBand(RenderJob &job, int32_t firstRow, int32_t lastRow) {
  const RenderSettings &settings = job.Settings;
  // With all four effects off the band counts as done without either callback being called.
  if (!settings.Lighten && !settings.Darken && !settings.Glow && !settings.DistanceFade) return 1;

  const double edgeGain = settings.Force * 0.04 * settings.ShadeForce * 0.01;
  // With Rays on, the haze is added in two parts below, so each gets half the density.
  const double hazeDensity = settings.Rays ? settings.Force * settings.Multiplier * 0.0004
                                           : settings.Force * settings.Multiplier * 0.0008;
  const double fadeGain = 0.5 * settings.FadeMultiplier;
  const double falloff = settings.Falloff;
  const double falloffSquared = falloff * falloff;
  // Scales the ramp position: p is 0 at the light and reaches 1 at the falloff distance.
  const double logFalloff = NaturalLog(falloffSquared + 1.0);
  const int32_t A = job.AlphaIndex;
  const ImageBlock &snapshot = job.Snapshot;
  const double lightX = settings.LightX;
  const double lightY = settings.LightY;
  const uint8_t *ramp = &settings.ColourRamp[0][0];

  if (firstRow > lastRow) return 1;

  ImageBlock *image = job.Target;
  const int32_t width = image->Width;
  for (int64_t y = firstRow; y <= lastRow; ++y) {
    // A stopping band leaves its earlier rows lit; the flag carries no other data, so relaxed
    // order is enough.
    if ((job.StopRequested != nullptr && job.StopRequested(job.Context)) ||
        job.Stopped.load(std::memory_order_relaxed) != 0) {
      job.Stopped.store(1, std::memory_order_relaxed);
      return 0;
    }

    // A row of no pixels has no address to take.
    const size_t rowOffset =
        width > 0 ? static_cast<size_t>(y) * static_cast<size_t>(width) * 4u : 0u;
    uint8_t *dst = image->Pixels + rowOffset;
    const uint8_t *src = snapshot.Pixels + rowOffset;
    for (int32_t x = 0; x < width; ++x, dst += 4, src += 4) {
      // Starts from the target's bytes, so a pixel no effect touches keeps its value.
      double v[4];
      for (int32_t k = 0; k < 4; ++k)
        v[k] = dst[k];
      const uint8_t *q = src;
      const int32_t a = q[A];

      const double offsetX = x - lightX;
      const double offsetY = static_cast<double>(y) - lightY;
      const double d2 = offsetX * offsetX + offsetY * offsetY;

      // A NaN distance fails this test and takes the lit branch.
      if (d2 >= falloffSquared) {
        if (settings.DistanceFade) {
          for (int32_t k = 0; k < 4; ++k)
            v[k] = 0.0;
          v[A] = 255.0;
        }
      } else {
        // With a falloff of 100 and a distance of 50, p = ln 2501 / ln 10001, about 0.85, while L
        // = 1 - 2500 / 10000 = 0.75.
        const double p = NaturalLog(d2 + 1.0) / logFalloff;
        const double L = 1.0 - d2 / falloffSquared;

        uint8_t col[4];
        LookupRamp(ramp, p, 1.0, col);
        uint8_t peak = col[0];
        for (int32_t k = 1; k < 4; ++k)
          if (col[k] > peak) peak = col[k];
        const double f = peak;

        double dx = 1.0;
        double dy = 1.0;
        // Scales the step so its longer side is one pixel: a light 30 right and 10 up gives (1,
        // -1/3). On the light itself this would be 0 / 0, so (1, 1) stays.
        if (!(d2 <= 0.0)) {
          const double g = Max(std::fabs(lightX - x), std::fabs(lightY - static_cast<double>(y)));
          dx = (lightX - x) / g;
          dy = (lightY - static_cast<double>(y)) / g;
        }

        double occ = 0.0;
        // These defaults stand for an unblocked ray and keep the divisions by n defined when none
        // is traced.
        double n = 255.0;
        if (settings.Rays && (settings.Glow || a != 0)) {
          const RayResult ray =
              TraceLightRay(snapshot, x, static_cast<double>(y), dx, dy, lightX, lightY, A);
          occ = ray.Occlusion;
          n = ray.Count;
        }

        double m = 0.0;
        if ((settings.Lighten || settings.Darken) && a != 0) {
          const double N = L * settings.Shadow;
          if (settings.Lighten) {
            const int32_t b =
                ProbeEdge(snapshot, +1, x, static_cast<double>(y), dx, dy, N, settings, A);
            // Lower alpha toward the light marks a lit edge: a = 255, b = 55 and a gain of 1 add
            // 200. The opposite probe subtracts likewise, and equal amounts cancel.
            if (b < a) m = m + edgeGain * (a - b);
          }
          if (settings.Darken) {
            const int32_t b =
                ProbeEdge(snapshot, -1, x, static_cast<double>(y), dx, dy, N, settings, A);
            if (b < a) m = m - edgeGain * (a - b);
          }
        }

        if (m != 0.0) {
          const double s = m * L / 255.0;
          for (int32_t k = 0; k < 4; ++k) {
            if (k == A) continue;
            // Lightening takes the ramp's colour, darkening its peak byte alike for each channel;
            // the cap at a keeps colour within the pixel's alpha.
            if (s > 0.0)
              v[k] = Min(a, q[k] + s * col[k]);
            else
              v[k] = Min(a, q[k] + s * f);
          }
          v[A] = q[A];
        }

        if (settings.Glow) {
          // This part fills in behind the pixel: an opaque one gets none.
          const double h = (255 - a) * (1.0 - p) * hazeDensity / 255.0;
          for (int32_t k = 0; k < 4; ++k)
            v[k] = v[k] + h * col[k];
        }

        if (settings.DistanceFade) {
          const double G = fadeGain * occ;
          // With n = 2550, occ = 1020 and fadeGain = 0.5, G is 510 and d is 0.8 L; L = 0.75 then
          // gives 0.6 and an alpha of at least 102.
          const double d = G >= n ? 0.0 : L * (n - G) / n;
          const double alpha = Max(v[A], 255.0 - 255.0 * d);
          for (int32_t k = 0; k < 4; ++k)
            if (k != A) v[k] = Min(alpha, v[k] * d);
          v[A] = alpha;
        }

        if (settings.Glow && settings.Rays) {
          // Added after the fade, so the fade does not dim it; it ignores the pixel's own alpha
          // and weakens as the ray is blocked.
          const double h = (1.0 - p) * hazeDensity * (n - occ) / n;
          for (int32_t k = 0; k < 4; ++k)
            v[k] = v[k] + h * col[k];
        }
      }

      for (int32_t k = 0; k < 4; ++k)
        dst[k] = ChannelByte(v[k]);
    }

    if (job.RowDone != nullptr)
      job.RowDone(job.Context, static_cast<int32_t>(y),
                  static_cast<int32_t>(static_cast<int64_t>(width) - 1));
  }
  return 1;
}

} // namespace

int32_t RenderBand(RenderJob &job, int32_t firstRow, int32_t lastRow) {
  // A light position that is not a number, or one so far away that its
  // squared distance overflows, must give its defined pixels even on a host
  // thread with floating-point traps enabled.
  FloatingPointHold hold;
  HoldFloatingPointTraps(hold);
  const int32_t result = LightBand(job, firstRow, lastRow);
  // Must run whether the band finished or stopped, so no return may come between hold and release.
  ReleaseFloatingPointTraps(hold);
  return result;
}
