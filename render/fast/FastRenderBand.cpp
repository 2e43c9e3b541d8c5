// RenderBandFast: the light render pass computed from the job's fast frame data,
// byte for byte the result of RenderBand, its rows lit by the pixel path
// chosen once per band for its option set (PixelPaths.h). Settings it was not
// made for (a position, gain or image it cannot vouch for) go to the plain
// pass instead. Owns no state; reads the job's snapshot and FastScratch.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "render/FastRenderPass.h"
#include "render/Logarithm.h"
#include "render/fast/FastFrameData.h"
#include "render/fast/PixelPaths.h"

namespace {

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
bool SettingsAnswered(const RenderSettings &s, const BandConstants &c) {
  constexpr double Reach = 1.0e7;  // light positions, in pixels
  constexpr double Gain = 1.0e100; // any gain beyond saturates every byte anyway
  if (!(std::fabs(s.LightX) <= Reach) || !(std::fabs(s.LightY) <= Reach)) return false;
  return std::fabs(c.EdgeGain) <= Gain && std::fabs(c.HazeDensity) <= Gain &&
         std::fabs(c.FadeGain) <= Gain;
}

bool FastPassApplies(const RenderJob &job, const BandConstants &c, int32_t firstRow,
                     int32_t lastRow) {
  const RenderSettings &s = job.Settings;
  const ImageBlock *image = job.Target;
  if (job.Fast == nullptr || !FastFrameServes(*job.Fast, job.Snapshot, job.AlphaIndex, s))
    return false;
  const FastFrameData &frame = job.Fast->Frame;
  if (image == nullptr || image->Width != frame.Width || image->Height != frame.Height ||
      image->Pixels == nullptr || image->Pixels == job.Snapshot.Pixels)
    return false;
  if (firstRow <= lastRow && (firstRow < 0 || lastRow >= image->Height)) return false;
  return SettingsAnswered(s, c);
}

// The band's settings and constants as its rows read them, the alpha byte's
// channel last.
PixelBand BandOf(const FastFrameData &frame, const RenderSettings &s, const BandConstants &c,
                 int32_t alphaIndex, int32_t width) {
  PixelBand b;
  b.Frame = &frame;
  b.Ramp = &s.ColourRamp[0][0];
  b.LightX = s.LightX;
  b.LightY = s.LightY;
  b.EdgeGain = c.EdgeGain;
  b.HazeDensity = c.HazeDensity;
  b.FadeGain = c.FadeGain;
  b.FalloffSquared = c.FalloffSquared;
  b.LogFalloff = c.LogFalloff;
  b.Shadow = s.Shadow;
  b.RenderMode = s.RenderMode;
  b.SampleSize = s.SampleSize;
  b.Lighten = s.Lighten != 0;
  b.Darken = s.Darken != 0;
  b.LanedProbes = s.RenderMode == 0 && s.SampleSize == 1 &&
                  static_cast<int64_t>(frame.Width) * frame.Height < INT32_MAX;
  b.SharedRays = frame.RayOcclusion != nullptr && frame.RayLightX == s.LightX &&
                 frame.RayLightY == s.LightY && frame.RayFalloff == static_cast<double>(s.Falloff);
  b.LightColumn = b.SharedRays ? static_cast<int32_t>(s.LightX) : 0;
  b.LightRow = b.SharedRays ? static_cast<int32_t>(s.LightY) : 0;
  b.Width = width;
  for (int32_t j = 0; j < 4; ++j)
    b.ChannelShift[j] = 8 * ((alphaIndex + 1 + j) & 3);
  return b;
}

int32_t RowOptionsOf(const RenderSettings &s) {
  // Only the fade and the ray haze read a shadow ray's result.
  const bool raysRead = s.Rays && (s.Glow || s.DistanceFade);
  return (s.Lighten || s.Darken ? RowEdges : 0) | (s.Glow ? RowHaze : 0) |
         (s.DistanceFade ? RowFade : 0) | (raysRead ? RowRays : 0);
}

// Rows below a light on a whole or half row mirror rows above it: pixels at
// the same distances from the light (|LightY| is bounded, so these are
// exact). Without shadow rays a row may take new pixels from its mirror
// image lit earlier in the band, if that row's host pixels were the
// snapshot's when it was lit (every row from FirstMatched on that a later
// row may take from was).
struct TwinRows {
  bool Used;
  int32_t Mirror; // 2 × LightY: rows y and Mirror − y are twins
  int32_t FirstMatched;
};

TwinRows TwinRowsOf(const RenderSettings &s, int32_t options, int32_t firstRow) {
  const double twiceLight = 2.0 * s.LightY;
  // The edge light alone keeps the pixels it does not light: nothing to take.
  const bool used = (options & RowRays) == 0 && (options & (RowHaze | RowFade)) != 0 &&
                    std::floor(twiceLight) == twiceLight;
  return TwinRows{used, used ? static_cast<int32_t>(twiceLight) : 0, firstRow};
}

} // namespace

void SnapshotRowsRead(const RenderSettings &settings, int32_t width, int32_t height, int32_t *first,
                      int32_t *end) {
  *first = 0;
  *end = height > 0 ? height : 0;
  const int32_t options = RowOptionsOf(settings);
  if (options != RowFade || width <= 0 || height <= 0 ||
      !SettingsAnswered(settings, ComputeConstants(settings)))
    return;
  // Twins are read from rows r above the light (2r < Mirror) whose mirror
  // image lies in the image (Mirror − r < height).
  const TwinRows twins = TwinRowsOf(settings, options, 0);
  const int64_t mirror = twins.Mirror;
  const int64_t from = std::max<int64_t>(0, mirror - height + 1);
  const int64_t to = std::min<int64_t>(height, mirror > 0 ? (mirror - 1) / 2 + 1 : 0);
  *first = twins.Used && from < to ? static_cast<int32_t>(from) : 0;
  *end = twins.Used && from < to ? static_cast<int32_t>(to) : 0;
}

int32_t RenderBandFast(RenderJob &job, int32_t firstRow, int32_t lastRow) {
  const RenderSettings &settings = job.Settings;
  if (!settings.Lighten && !settings.Darken && !settings.Glow && !settings.DistanceFade) return 1;
  const BandConstants constants = ComputeConstants(settings);
  if (!FastPassApplies(job, constants, firstRow, lastRow))
    return RenderBand(job, firstRow, lastRow);
  if (firstRow > lastRow) return 1;

  ImageBlock *image = job.Target;
  const uint8_t *snapshot = job.Snapshot.Pixels;
  const int32_t width = image->Width;
  const PixelBand band = BandOf(job.Fast->Frame, settings, constants, job.AlphaIndex, width);
  const int32_t options = RowOptionsOf(settings);
  const bool probesPixelByPixel = (options & RowEdges) != 0 && !band.LanedProbes;
  const LightRowFunction lightRow =
      PixelPathBuildOf(ChosenPixelPathForRows(probesPixelByPixel)).Rows[options];
  const size_t rowBytes = static_cast<size_t>(width) * 4u;
  auto rowOffset = [rowBytes](int32_t y) { return static_cast<size_t>(y) * rowBytes; };
  TwinRows twins = TwinRowsOf(settings, options, firstRow);
  // The fade alone reads a pixel's host bytes and nothing of the snapshot's
  // own row, of which only the rows that twins are taken from were copied
  // (SnapshotRowsRead): the row is its own source.
  const bool ownSource = options == RowFade;
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    if ((job.StopRequested != nullptr && job.StopRequested(job.Context)) ||
        job.Stopped.load(std::memory_order_relaxed) != 0) {
      job.Stopped.store(1, std::memory_order_relaxed);
      return 0;
    }
    const size_t offset = rowOffset(y);
    TwinRow twin{nullptr, nullptr};
    if (twins.Used) {
      const int32_t partner = twins.Mirror - y;
      if (partner < y && partner >= twins.FirstMatched) {
        twin = TwinRow{image->Pixels + rowOffset(partner), snapshot + rowOffset(partner)};
      } else if (partner > y && partner <= lastRow &&
                 std::memcmp(image->Pixels + offset, snapshot + offset, rowBytes) != 0) {
        twins.FirstMatched = y + 1;
      }
    }
    lightRow(band, y, image->Pixels + offset, (ownSource ? image->Pixels : snapshot) + offset,
             twin);
    if (job.RowDone != nullptr) job.RowDone(job.Context, y, width - 1);
  }
  return 1;
}
