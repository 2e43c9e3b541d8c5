// The fast pass's row of pixels in three builds of one formula: plain
// doubles, SSE2 (two pixels at a time, both targets) and AVX2 (four, chosen
// at run time where the processor has it). A band picks its row function
// once, for its option set. Owns the forced path, a test and benchmark hook.
#pragma once

#include <cstdint>

#include "render/fast/FastFrameData.h"

// What one band's rows read: its settings' values and constants, as the
// plain pass computes them.
struct PixelBand {
  const FastFrameData *Frame;
  const uint8_t *Ramp;
  double LightX, LightY;
  double EdgeGain, HazeDensity, FadeGain, FalloffSquared, LogFalloff;
  double Shadow;
  int32_t RenderMode, SampleSize;
  bool Lighten, Darken;
  // Low quality with Sampling 1 on a frame whose pixels a 32-bit index
  // reaches: the edge probes walk in lanes too.
  bool LanedProbes;
  // The frame's ray plane holds this band's rays toward the light at
  // (LightColumn, LightRow) (see FastFrameData::RayOcclusion).
  bool SharedRays;
  int32_t LightColumn, LightRow;
  int32_t Width;
  // Bit offsets, in a pixel read as a 32-bit word, of the four channels the
  // formula works on: the three colour bytes, then the alpha byte.
  int32_t ChannelShift[4];
};

// A row lit earlier in the band whose pixels lie at the same distances from
// the light as those of the row being lit (its mirror image about a light on
// a whole or half row), and whose host pixels were the snapshot's when it
// was lit; both null where there is none. Lit and Source are its first pixel
// in the host image and in the snapshot.
struct TwinRow {
  const uint8_t *Lit;
  const uint8_t *Source;
};

// Lights row y: dst and src are the row's first pixel in the host image and
// in the snapshot. Where the row's snapshot and host pixels are its twin's
// snapshot pixels, and a pixel's new bytes follow from its distance and
// those pixels alone, it may take the twin's new bytes.
using LightRowFunction = void (*)(const PixelBand &band, int32_t y, uint8_t *dst,
                                  const uint8_t *src, const TwinRow &twin);

// The option sets a row function is built for, as bits of an index.
constexpr int32_t RowEdges = 1; // Lighted or Shaded
constexpr int32_t RowHaze = 2;  // Volumic Haze
constexpr int32_t RowFade = 4;  // Fade
constexpr int32_t RowRays = 8;  // shadow rays whose result the haze or fade reads
constexpr int32_t RowOptionSets = 16;

// One build of the formula: a row function for each option set, and its
// logarithm in lanes (NaturalLog of each of count values, finite and at
// least 1) for the tests.
struct PixelPathBuild {
  LightRowFunction Rows[RowOptionSets];
  void (*Logarithms)(const double *in, double *out, int32_t count);
};
extern const PixelPathBuild ScalarPixels, Sse2Pixels, Avx2Pixels;

enum class PixelPath : int32_t { Automatic, Scalar, Sse2, Avx2 };

// Whether this processor runs the path (Automatic, Scalar and SSE2 always).
bool PixelPathAvailable(PixelPath path);
// Automatic: the widest path the processor runs. Tests, the fuzz target and
// the benchmark force the others; a path that is not available is ignored.
void ForcePixelPath(PixelPath path);
PixelPath ChosenPixelPath();
// The path for a band's rows: the chosen one, except that in the 32-bit
// build, unless a path is forced, rows whose edge probes sample pixel by
// pixel take SSE2.
PixelPath ChosenPixelPathForRows(bool probesPixelByPixel);
// The build a path runs (the chosen one for Automatic).
const PixelPathBuild &PixelPathBuildOf(PixelPath path);
