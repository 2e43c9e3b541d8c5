// Fuzz target: RenderBand over any settings (every field any 32-bit integer
// or any 64-bit real pattern: NaN, infinities, huge) on a fuzzed image of up
// to 32 × 32 pixels in any channel order (its rows mirrored about the light's
// at times, its host pixels not always the snapshot's), and any band of its
// rows. The rows outside the band and the snapshot stay as they were, every
// redraw names a row of the band, and the fast pass writes the same bytes on
// every pixel path this processor runs, its data prepared on one thread or in
// bands. Owns no state beyond the redraw log of the input being run.
#include "fuzz/FuzzSession.h"
#include "render/FastRenderPass.h"
#include "render/RenderPass.h"
#include "render/fast/PixelPaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using fuzzing::Check;

namespace {

int32_t BandFirst = 0, BandLast = 0, RedrawsOutsideBand = 0, RedrawsSeen = 0;

void CountRedraws(void *, int32_t row, int32_t) {
  ++RedrawsSeen;
  if (row < BandFirst || row > BandLast) ++RedrawsOutsideBand;
}

// A runner of the preparation that hands out bands of *context units in
// order on this thread.
int32_t RunInlineBands(void *context, BandWorkerFunction worker, int32_t first, int32_t last,
                       void *data) {
  const int32_t size = *static_cast<const int32_t *>(context);
  for (int32_t unit = first; unit <= last; unit += size)
    worker(0, unit, unit + size - 1 < last ? unit + size - 1 : last, data);
  return 1;
}

RenderSettings FuzzedSettings(fuzzing::FuzzInput &in) {
  RenderSettings s;
  std::memset(&s, 0, sizeof s);
  s.LightX = in.Real();
  s.LightY = in.Real();
  // Small reals and small integers come often too, so that the light falls
  // on the image and the options' paths are all taken.
  const uint8_t shape = in.Byte();
  if (shape & 1) {
    s.LightX = int32_t(in.Byte()) - 16;
    s.LightY = int32_t(in.Byte()) - 16;
  }
  for (int32_t *field : {&s.Force, &s.Shadow, &s.PositionSource, &s.SampleSize, &s.RenderMode,
                         &s.Falloff, &s.DistanceFade, &s.Glow, &s.Rays, &s.Darken, &s.Lighten})
    *field = (shape & 2) ? int32_t(in.Byte()) - 8 : in.Int32();
  // Low quality with Sampling 1 often too, whose edge probes walk in lanes.
  if (shape & 8) {
    s.RenderMode = in.Byte() & 1;
    s.SampleSize = 1 + (s.RenderMode != 0 ? 0 : in.Byte() % 3);
  }
  for (double *field : {&s.FadeMultiplier, &s.Multiplier, &s.ShadeForce})
    *field = (shape & 4) ? double(in.Byte()) / 16.0 : in.Real();
  uint8_t *ramp = &s.ColourRamp[0][0];
  const uint8_t seed = in.Byte();
  for (int32_t k = 0; k < RampEntries * 4; ++k)
    ramp[k] = uint8_t(seed + k * 37);
  std::vector<uint8_t> rampBytes;
  in.Chunk(rampBytes);
  if (!rampBytes.empty())
    std::memcpy(ramp, rampBytes.data(), rampBytes.size() < 1024 ? rampBytes.size() : 1024);
  return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzing::FuzzInput in(data, size);
  FilterRecord record{};
  int8_t order[4];
  fuzzing::ChooseChannelOrder(in.Byte(), order);
  record.RedIndex = order[0];
  record.GreenIndex = order[1];
  record.BlueIndex = order[2];
  record.AlphaIndex = order[3];

  const int32_t width = in.Byte() % 33, height = in.Byte() % 33;
  const RenderSettings settings = FuzzedSettings(in);
  int32_t first = height > 0 ? in.Byte() % height : 0;
  int32_t last = height > 0 ? first + in.Byte() % (height - first) : -1;

  const size_t bytes = size_t(width) * size_t(height) * 4;
  std::vector<uint8_t> source(bytes);
  // Some images are tiles of 4 × 4 pixels that share one alpha, mostly
  // opaque or transparent: areas wider than an edge probe's reach.
  const uint8_t layout = in.Byte();
  const bool tiled = (layout & 1) != 0;
  std::vector<uint8_t> tileAlpha;
  if (tiled) {
    tileAlpha.resize(size_t((width + 3) / 4) * size_t((height + 3) / 4));
    for (uint8_t &a : tileAlpha) {
      const uint8_t b = in.Byte();
      a = b < 112 ? 255 : b < 160 ? 0 : b;
    }
  }
  for (size_t k = 0; k < bytes; ++k)
    source[k] = in.Empty() ? uint8_t(k * 13) : in.Byte();
  if (tiled)
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        source[(size_t(y) * width + x) * 4 + record.AlphaIndex] =
            tileAlpha[size_t(y / 4) * ((width + 3) / 4) + x / 4];
  // Some images mirror their rows about the light's row, as a light at the
  // centre of a symmetric image sees them, so that rows below the light may
  // take the new pixels of rows above it; and some hosts differ from the
  // snapshot in one byte, which such a row must not take.
  const double twiceLightY = 2.0 * settings.LightY;
  if ((layout & 2) != 0 && width > 0 && twiceLightY >= 0.0 && twiceLightY < 2.0 * height &&
      std::floor(twiceLightY) == twiceLightY) {
    const int32_t mirror = static_cast<int32_t>(twiceLightY);
    for (int32_t y = 0; y < height; ++y)
      if (mirror - y > y && mirror - y < height)
        std::memcpy(&source[size_t(mirror - y) * width * 4], &source[size_t(y) * width * 4],
                    size_t(width) * 4);
  }
  std::vector<uint8_t> host(source);
  if ((layout & 4) != 0 && bytes > 0) host[(size_t(layout >> 3) * 131) % bytes] ^= 0x5A;
  // The snapshot and both outputs in buffers of exactly their size, so that a
  // byte read or written beyond them is seen.
  std::vector<uint8_t> snapshot(source), plain(host);

  FastScratch fastScratch{};
  RenderJob job;
  job.Snapshot = ImageBlock{width, height, 0, snapshot.empty() ? nullptr : snapshot.data()};
  job.Settings = settings;
  job.AlphaIndex = record.AlphaIndex;
  job.RowDone = CountRedraws;
  job.Fast = &fastScratch;
  BandFirst = first;
  BandLast = last;
  RedrawsOutsideBand = RedrawsSeen = 0;

  ImageBlock plainImage{width, height, 0, plain.empty() ? nullptr : plain.data()};
  job.Target = &plainImage;
  const int32_t plainResult = RenderBand(job, first, last);
  Check(plainResult == 1, "a band with nobody to press escape did not finish");
  Check(RedrawsOutsideBand == 0, "a redraw named a row outside the band");
  Check(snapshot == source, "the render pass wrote into the snapshot");
  const size_t rowBytes = size_t(width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    if (rowBytes == 0 || (y >= first && y <= last)) continue;
    Check(std::memcmp(plain.data() + y * rowBytes, host.data() + y * rowBytes, rowBytes) == 0,
          "a row outside the band changed");
  }

  const bool prepared = PrepareFastFrame(fastScratch, job.Snapshot, job.AlphaIndex, settings);
  for (PixelPath path : {PixelPath::Scalar, PixelPath::Sse2, PixelPath::Avx2}) {
    if (!PixelPathAvailable(path)) continue;
    ForcePixelPath(path);
    std::vector<uint8_t> fast(host);
    ImageBlock fastImage{width, height, 0, fast.empty() ? nullptr : fast.data()};
    job.Target = &fastImage;
    const int32_t fastResult = RenderBandFast(job, first, last);
    Check(fastResult == plainResult, "the fast pass gave another result");
    Check(fast == plain, "the fast pass wrote other bytes than the plain pass");
  }
  ForcePixelPath(PixelPath::Automatic);
  if (prepared) ReleaseFastFrame(fastScratch);

  // Prepared in bands (distance chunks of 1 to 4 rows, bands of 1 to 3
  // units), the snapshot copied in them, the fast pass lights the same bytes.
  int32_t bandUnits = 1 + (last + 3) % 3;
  const PreparationRunner runner{RunInlineBands, &bandUnits, 2 + width % 7, 0, 1 + first % 4};
  std::fill(snapshot.begin(), snapshot.end(), uint8_t(0x5A));
  const bool preparedInBands =
      PrepareFastFrame(fastScratch, job.Snapshot, job.AlphaIndex, settings, source.data(), &runner);
  if (width > 0 && height > 0) Check(snapshot == source, "the banded copy differs from the image");
  std::vector<uint8_t> banded(host);
  ImageBlock bandedImage{width, height, 0, banded.empty() ? nullptr : banded.data()};
  job.Target = &bandedImage;
  Check(RenderBandFast(job, first, last) == plainResult,
        "the fast pass prepared in bands gave another result");
  Check(banded == plain, "the fast pass prepared in bands wrote other bytes");
  if (preparedInBands) ReleaseFastFrame(fastScratch);
  FreeFastFramePlanes(fastScratch);
  return 0;
}
