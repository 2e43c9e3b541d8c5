// The frame's preparation in bands against the one on the calling thread:
// the snapshot's copy and every prepared plane byte for byte, for bands of
// every shape handed out in any order, bands a host leaves out, distance
// bands whose halo ends inside the image, and frames of changing sizes
// whose planes are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "render/FastRenderPass.h"
#include "render/fast/FastFrameData.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

// Large clear and opaque areas, so that distances reach their caps, with
// soft edges and stray partial alpha.
Picture TallPicture(uint32_t seed, int32_t width, int32_t height) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Picture p = BlankPicture(width, height);
  for (int32_t i = 0; i < 5; ++i)
    DrawSoftDisc(p, unit(rng) * width, unit(rng) * height * 0.4, 3 + unit(rng) * height * 0.1,
                 0.5 + unit(rng) * 6, 200, 100, 50);
  FillRectangle(p, width / 5, height / 3, width / 2, std::min(height - 1, height / 3 + 150), 10, 20,
                30, 255);
  // Stray alpha in the top quarter only, so that the rest has long distances.
  for (int32_t n = 0; n < width * height / 800; ++n)
    PutPremultiplied(p, static_cast<int32_t>(rng() % width),
                     static_cast<int32_t>(rng() % (height / 4 + 1)), 9, 9, 9,
                     static_cast<int32_t>(rng() % 256));
  return p;
}

// Every setting that reads every prepared plane.
RenderSettings EverythingPrepared() {
  RenderSettings s = DefaultSettings();
  s.Lighten = s.Glow = s.Rays = 1;
  s.SampleSize = 3;
  return s;
}

// Opaque from row 3 to row 297, so that rows 129 and 171, at the ends of
// chunks of 43 rows, lie 127 rows and more from the nearest pixel less than
// opaque (as far as a capped run tells apart), one above, the other below.
Picture OpaqueSlab(int32_t width) {
  Picture p = BlankPicture(width, 300);
  FillRectangle(p, 0, 3, width - 1, 297, 30, 60, 90, 255);
  return p;
}

// Single pixels of `dot` alpha on `ground`, 300 wide, each next to the end
// of a chunk of 43 rows, so that the runs of the next chunk's pixels end
// there: reached only by what a chunk takes in from beyond its own lines.
Picture Dots(int32_t dot, int32_t ground) {
  Picture p = BlankPicture(300, 300);
  FillRectangle(p, 0, 0, 299, 299, 30, 60, 90, ground);
  for (const auto &[x, y] : {std::pair<int32_t, int32_t>{10, 42}, {280, 128}, {150, 172}})
    FillRectangle(p, x, y, x, y, 30, 60, 90, dot);
  return p;
}

// FastFrameData::AlphaSums the plain way, entry by entry.
std::vector<uint32_t> PlainSums(const std::vector<uint8_t> &alpha, int32_t w, int32_t h) {
  const size_t stride = static_cast<size_t>(w) + 1;
  std::vector<uint32_t> sums(stride * (h + 1), 0);
  for (size_t y = 1; y <= static_cast<size_t>(h); ++y)
    for (size_t x = 1; x < stride; ++x)
      sums[y * stride + x] = sums[(y - 1) * stride + x] + sums[y * stride + x - 1] -
                             sums[(y - 1) * stride + x - 1] + alpha[(y - 1) * w + x - 1];
  return sums;
}

// Both planes of the runs ahead, one after the other.
std::vector<uint8_t> RunsAheadOf(const RenderRig &rig, int32_t w, int32_t h) {
  const size_t n = static_cast<size_t>(w) * h;
  std::vector<uint8_t> runs(rig.Fast.Frame.RunsAhead[0], rig.Fast.Frame.RunsAhead[0] + n);
  runs.insert(runs.end(), rig.Fast.Frame.RunsAhead[1], rig.Fast.Frame.RunsAhead[1] + n);
  return runs;
}

struct Prepared {
  std::vector<uint8_t> Snapshot, Alpha, AlphaByColumn, Runs;
  std::vector<uint32_t> Sums, Rays;
};

Prepared Copy(const RenderRig &rig, int32_t w, int32_t h) {
  const size_t n = static_cast<size_t>(w) * h;
  Prepared p;
  p.Snapshot.assign(rig.Job.Snapshot.Pixels, rig.Job.Snapshot.Pixels + 4 * n);
  p.Alpha.assign(rig.Fast.Frame.Alpha, rig.Fast.Frame.Alpha + n);
  p.AlphaByColumn.assign(rig.Fast.Frame.AlphaByColumn, rig.Fast.Frame.AlphaByColumn + n);
  p.Runs = RunsAheadOf(rig, w, h);
  p.Sums.assign(rig.Fast.Frame.AlphaSums, rig.Fast.Frame.AlphaSums + (w + 1) * (h + 1));
  if (rig.Fast.Frame.RayOcclusion != nullptr)
    p.Rays.assign(rig.Fast.Frame.RayOcclusion, rig.Fast.Frame.RayOcclusion + n);
  return p;
}

// A host's service 968 as the tests play it: the units split into bands of
// 1 … MaxBand, run in a shuffled order, on two threads when asked, some left
// out when asked.
struct BandPlay {
  std::mt19937 Rng{1};
  int32_t MaxBand = 1;
  bool Threads = false;
  bool LeaveSomeOut = false;
  int32_t Runs = 0;
};

int32_t PlayBands(void *context, BandWorkerFunction worker, int32_t first, int32_t last,
                  void *data) {
  BandPlay &play = *static_cast<BandPlay *>(context);
  ++play.Runs;
  std::vector<std::pair<int32_t, int32_t>> bands;
  for (int32_t row = first; row <= last;) {
    const int32_t size = 1 + static_cast<int32_t>(play.Rng() % play.MaxBand);
    bands.emplace_back(row, std::min(last, row + size - 1));
    row += size;
  }
  std::shuffle(bands.begin(), bands.end(), play.Rng);
  if (play.LeaveSomeOut && bands.size() > 1) bands.resize(bands.size() / 2);
  auto run = [&](size_t from, size_t step) {
    for (size_t i = from; i < bands.size(); i += step)
      worker(0, bands[i].first, bands[i].second, data);
  };
  if (play.Threads) {
    std::thread other(run, 1, 2);
    run(0, 2);
    other.join();
  } else {
    run(0, 1);
  }
  return 1;
}

TEST(FastPreparation, BandsGiveThePlanesOfOneThread) {
  struct Case {
    int32_t Width, Height, MaxBand, ChunkRows, Processors;
    bool LeaveSomeOut;
    enum { Tall, Slab, ClearDots, OpaqueDots } Kind = Tall;
  } cases[] = {
      {40, 300, 3, 43, 300, false, Case::Slab},        // runs of 128 across a chunk's end
      {300, 300, 4, 43, 300, false, Case::ClearDots},  // runs ending past it
      {300, 300, 4, 43, 300, false, Case::OpaqueDots}, // inside shapes
      {37, 420, 5, 7, 8, false},                       // halos ending inside the image
      {64, 300, 40, 1, 300, false},                    // chunks of one line
      {129, 140, 1, 64, 2, false},                     // bands of one unit
      {23, 400, 9, 13, 31, true},                      // a host that leaves bands out
      {3, 5, 2, 1, 4, false},                          // smaller than any halo
  };
  for (const Case &c : cases) {
    const Picture picture =
        c.Kind == Case::Slab        ? OpaqueSlab(c.Width)
        : c.Kind == Case::ClearDots ? Dots(0, 255)
        : c.Kind == Case::OpaqueDots
            ? Dots(255, 0)
            : TallPicture(static_cast<uint32_t>(c.Width * c.Height), c.Width, c.Height);
    RenderRig rig(picture, ChannelOrders[2]);
    const std::vector<uint8_t> source = rig.SnapshotPixels;
    const RenderSettings s = EverythingPrepared();
    ASSERT_TRUE(rig.PrepareFast(s));
    const Prepared alone = Copy(rig, c.Width, c.Height);
    ReleaseFastFrame(rig.Fast);
    std::vector<uint8_t> byColumn(alone.Alpha.size());
    for (int32_t y = 0; y < c.Height; ++y)
      for (int32_t x = 0; x < c.Width; ++x)
        byColumn[static_cast<size_t>(x) * c.Height + y] =
            alone.Alpha[static_cast<size_t>(y) * c.Width + x];
    EXPECT_TRUE(alone.AlphaByColumn == byColumn) << "the column plane";
    EXPECT_TRUE(alone.Sums == PlainSums(alone.Alpha, c.Width, c.Height))
        << "the sums of one thread";
    for (bool threads : {false, true}) {
      std::fill(rig.SnapshotPixels.begin(), rig.SnapshotPixels.end(), 0x33);
      BandPlay play;
      play.MaxBand = c.MaxBand;
      play.Threads = threads;
      play.LeaveSomeOut = c.LeaveSomeOut;
      const PreparationRunner runner{PlayBands, &play, c.Processors, 0, c.ChunkRows};
      ASSERT_TRUE(rig.PrepareFast(s, source.data(), &runner));
      EXPECT_EQ(play.Runs, 3) << "what reads the snapshot alone, then what reads its planes, "
                                 "then the rays summed";
      const Prepared banded = Copy(rig, c.Width, c.Height);
      ReleaseFastFrame(rig.Fast);
      const std::string what = std::to_string(c.Width) + "x" + std::to_string(c.Height) +
                               (threads ? " on two threads" : "");
      EXPECT_TRUE(banded.Snapshot == source) << what;
      EXPECT_TRUE(banded.Alpha == alone.Alpha) << what;
      EXPECT_TRUE(banded.AlphaByColumn == alone.AlphaByColumn) << what;
      EXPECT_TRUE(banded.Sums == alone.Sums) << what;
      EXPECT_FALSE(alone.Rays.empty()) << "a light on a whole pixel inside the image";
      EXPECT_TRUE(banded.Rays == alone.Rays) << what << ": the summed rays";
      EXPECT_TRUE(banded.Runs == alone.Runs) << what << ": the runs ahead";
    }
    // Lights off whole pixels: on the light's lines, beside them and beyond
    // the image.
    const double lights[][2] = {{c.Width / 2.0, c.Height / 3.0 + 0.5}, {-3.0, c.Height + 0.25}};
    for (const auto &light : lights) {
      RenderSettings walked = s;
      walked.Glow = 0;
      walked.DistanceFade = 1;
      walked.LightX = light[0];
      walked.LightY = light[1];
      ASSERT_TRUE(rig.PrepareFast(walked));
      const std::vector<uint8_t> runsAlone = RunsAheadOf(rig, c.Width, c.Height);
      ReleaseFastFrame(rig.Fast);
      BandPlay play;
      play.MaxBand = c.MaxBand;
      play.Threads = true;
      play.LeaveSomeOut = c.LeaveSomeOut;
      const PreparationRunner runner{PlayBands, &play, c.Processors, 0, c.ChunkRows};
      ASSERT_TRUE(rig.PrepareFast(walked, source.data(), &runner));
      EXPECT_TRUE(RunsAheadOf(rig, c.Width, c.Height) == runsAlone)
          << c.Width << "x" << c.Height << ": the runs ahead toward " << light[0] << ", "
          << light[1];
      ReleaseFastFrame(rig.Fast);
    }
  }
}

// Prepared without anything the settings read, or refused, the copy is
// still made.
TEST(FastPreparation, TheCopyIsMadeWhateverElseIsNot) {
  const Picture picture = TallPicture(4, 20, 30);
  RenderRig rig(picture, ChannelOrders[0]);
  const std::vector<uint8_t> source = rig.SnapshotPixels;
  RenderSettings fadeOnly = DefaultSettings();
  fadeOnly.DistanceFade = 1;
  BandPlay play;
  play.MaxBand = 4;
  const PreparationRunner runner{PlayBands, &play, 4, 0, 1};
  for (const PreparationRunner *r : {static_cast<const PreparationRunner *>(nullptr), &runner}) {
    std::fill(rig.SnapshotPixels.begin(), rig.SnapshotPixels.end(), 0);
    EXPECT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 0, fadeOnly, source.data(), r));
    EXPECT_EQ(rig.SnapshotPixels, source);
    std::fill(rig.SnapshotPixels.begin(), rig.SnapshotPixels.end(), 0);
    EXPECT_FALSE(
        PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 7, EverythingPrepared(), source.data(), r))
        << "no alpha byte";
    EXPECT_EQ(rig.SnapshotPixels, source);
    ReleaseFastFrame(rig.Fast);
  }
}

// Frames of changing sizes, with the planes of the size before kept or
// dropped: each renders the plain bytes.
TEST(FastPreparation, FramesOfChangingSizesKeepOrRenewTheirPlanes) {
  const std::pair<int32_t, int32_t> sizes[] = {{31, 17}, {31, 17}, {17, 31}, {5, 3},
                                               {31, 17}, {31, 17}, {40, 2}};
  RenderSettings s = EverythingPrepared();
  s.Darken = s.DistanceFade = 1;
  s.Falloff = 60;
  FillTestRamp(s.ColourRamp, ChannelOrders[1]);
  uint32_t seed = 40;
  FastScratch kept{}; // one scratch through every frame, as a host keeps it
  for (const auto &[w, h] : sizes) {
    RenderRig rig(TallPicture(++seed, w, h), ChannelOrders[1]);
    rig.Job.Fast = &kept;
    s.LightX = w * 0.4;
    s.LightY = h * 0.6;
    rig.HostPixels = rig.SnapshotPixels;
    RenderBand(rig.With(s), 0, h - 1);
    const std::vector<uint8_t> plain = rig.HostPixels;
    rig.HostPixels = rig.SnapshotPixels;
    ASSERT_TRUE(PrepareFastFrame(kept, rig.Job.Snapshot, rig.Job.AlphaIndex, s));
    EXPECT_EQ(RenderBandFast(rig.With(s), 0, h - 1), 1);
    ReleaseFastFrame(kept);
    EXPECT_EQ(rig.HostPixels, plain) << w << "x" << h;
  }
  FreeFastFramePlanes(kept);
}

} // namespace

namespace {

// The rows a whole-image band of the fade alone reads in the snapshot, found
// row by row: a row y below the light takes its twin M − y (M = 2 × LightY,
// a whole number), and a row y above it, whose twin lies in the image, is
// compared with its snapshot before it is lit.
std::vector<bool> TwinRowsReadOneByOne(double lightY, int32_t height) {
  std::vector<bool> read(static_cast<size_t>(height), false);
  const double mirror = 2.0 * lightY;
  if (std::floor(mirror) != mirror) return read;
  for (int32_t y = 0; y < height; ++y) {
    const double partner = mirror - y;
    if (partner < y && partner >= 0) read[static_cast<size_t>(partner)] = true;
    if (partner > y && partner <= height - 1) read[static_cast<size_t>(y)] = true;
  }
  return read;
}

} // namespace

// The fade alone reads of the snapshot only the rows its twins come from:
// exactly those, for lights on whole, half and other rows, above, inside and
// below the image; every other option set reads every row, and so does the
// fade with a light too far away for the fast pass.
TEST(FastPreparation, TheFadeAloneReadsOnlyItsTwinsRows) {
  const double lights[] = {0.0,  0.5,  3.0,  7.5,  9.25, 10.0, 15.5, 19.0,
                           25.0, 30.5, -2.0, -0.5, 39.0, 40.0, 1e6};
  for (const int32_t height : {1, 2, 20, 21}) {
    for (const double lightY : lights) {
      RenderSettings fade = DefaultSettings();
      fade.DistanceFade = 1;
      fade.LightY = lightY;
      int32_t first = -1, end = -1;
      SnapshotRowsRead(fade, 9, height, &first, &end);
      const std::vector<bool> read = TwinRowsReadOneByOne(lightY, height);
      for (int32_t y = 0; y < height; ++y)
        EXPECT_EQ(y >= first && y < end, read[static_cast<size_t>(y)])
            << "row " << y << " of " << height << ", light at " << lightY;
    }
  }
  RenderSettings far = DefaultSettings();
  far.DistanceFade = 1;
  far.LightY = 5.0;
  far.LightX = 1e9;
  int32_t first = -1, end = -1;
  SnapshotRowsRead(far, 9, 20, &first, &end);
  EXPECT_EQ(first, 0) << "the plain pass's";
  EXPECT_EQ(end, 20);
  // Every other set with a light on a whole row: all rows.
  void (*const others[])(RenderSettings &) = {
      [](RenderSettings &s) { s.Glow = 1; }, [](RenderSettings &s) { s.Lighten = 1; },
      [](RenderSettings &s) { s.Rays = 1; },
      [](RenderSettings &s) { s.DistanceFade = 0, s.Glow = 1; },
      [](RenderSettings &s) { s.DistanceFade = 0, s.Darken = 1; }};
  for (auto other : others) {
    RenderSettings s = DefaultSettings();
    s.DistanceFade = 1;
    s.LightY = 5.0;
    other(s);
    SnapshotRowsRead(s, 9, 20, &first, &end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 20);
  }
}

// Asked for the rows read, the preparation copies those rows and leaves the
// others as they were, on the calling thread and in bands; asked for all
// rows, or with a set that reads them all, it copies every one.
TEST(FastPreparation, TheCopyOfTheRowsReadLeavesTheOthers) {
  const Picture picture = TallPicture(6, 20, 30);
  RenderRig rig(picture, ChannelOrders[0]);
  const std::vector<uint8_t> source = rig.SnapshotPixels;
  const size_t rowBytes = 20 * 4;
  RenderSettings fade = DefaultSettings();
  fade.DistanceFade = 1;
  fade.LightY = 21.0; // rows 13 … 20 mirror rows 29 … 22
  RenderSettings haze = fade;
  haze.Glow = 1;
  BandPlay play;
  play.MaxBand = 4;
  const PreparationRunner runner{PlayBands, &play, 4, 0, 1};
  for (const PreparationRunner *r : {static_cast<const PreparationRunner *>(nullptr), &runner}) {
    struct Case {
      const RenderSettings *Settings;
      SnapshotCopy Copy;
      int32_t First, End;
    } cases[] = {{&fade, SnapshotCopy::RowsRead, 13, 21},
                 {&fade, SnapshotCopy::AllRows, 0, 30},
                 {&haze, SnapshotCopy::RowsRead, 0, 30}};
    for (const Case &c : cases) {
      std::fill(rig.SnapshotPixels.begin(), rig.SnapshotPixels.end(), 0x5A);
      EXPECT_TRUE(
          PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 0, *c.Settings, source.data(), r, c.Copy));
      for (int32_t y = 0; y < 30; ++y) {
        const bool copied =
            std::equal(source.begin() + y * rowBytes, source.begin() + (y + 1) * rowBytes,
                       rig.SnapshotPixels.begin() + y * rowBytes);
        const bool untouched = std::all_of(rig.SnapshotPixels.begin() + y * rowBytes,
                                           rig.SnapshotPixels.begin() + (y + 1) * rowBytes,
                                           [](uint8_t b) { return b == 0x5A; });
        const bool inside = y >= c.First && y < c.End;
        EXPECT_TRUE(inside ? copied : untouched) << "row " << y << (r != nullptr ? " in bands" : "")
                                                 << ", rows " << c.First << " … " << c.End - 1;
      }
      ReleaseFastFrame(rig.Fast);
    }
  }
}
