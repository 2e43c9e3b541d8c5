// The fast render pass against the plain one: seeded random images and
// settings rendered with both, on every pixel path this processor runs, every
// byte, result and redraw compared; the paths' logarithm against the plain
// one; the band contract (escape, abort, empty bands, redraws) and the
// fallbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/PluginState.h"
#include "platform/toolbox/ToolboxUser.h"
#include "render/FastRenderPass.h"
#include "render/Logarithm.h"
#include "render/fast/FastFrameData.h"
#include "render/fast/PixelPaths.h"
#include "render/fast/RunsAhead.h"
#include "render/fast/SharedRays.h"
#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

// A picture of opaque, soft-edged, partly transparent and empty areas.
Picture RandomPicture(std::mt19937 &rng, int32_t width, int32_t height) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int32_t> byte(0, 255);
  Picture p = BlankPicture(width, height);
  const int32_t shapes = std::uniform_int_distribution<int32_t>(0, 4)(rng);
  for (int32_t i = 0; i < shapes; ++i) {
    const double cx = unit(rng) * (width + 4) - 2, cy = unit(rng) * (height + 4) - 2;
    const double radius = 0.5 + unit(rng) * std::max(width, height) * 0.5;
    const double soft = 0.3 + unit(rng) * 4.0;
    DrawSoftDisc(p, cx, cy, radius, soft, byte(rng), byte(rng), byte(rng));
  }
  if (unit(rng) < 0.5) {
    const int32_t x0 = std::uniform_int_distribution<int32_t>(0, width - 1)(rng);
    const int32_t y0 = std::uniform_int_distribution<int32_t>(0, height - 1)(rng);
    const int32_t x1 = std::uniform_int_distribution<int32_t>(x0, width - 1)(rng);
    const int32_t y1 = std::uniform_int_distribution<int32_t>(y0, height - 1)(rng);
    FillRectangle(p, x0, y0, x1, y1, byte(rng), byte(rng), byte(rng),
                  unit(rng) < 0.5 ? 255 : byte(rng));
  }
  // A sprinkle of stray partial alpha.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (unit(rng) < 0.04) PutPremultiplied(p, x, y, byte(rng), byte(rng), byte(rng), byte(rng));
  return p;
}

struct Outcome {
  std::vector<uint8_t> Pixels;
  std::vector<Redraw> Redraws;
  int32_t Result;
};

// Renders rows first … last of the rig's snapshot with one pass, into a
// copy of the snapshot or of `host`.
Outcome RenderWith(RenderRig &rig, const RenderSettings &s, bool fast, int32_t first, int32_t last,
                   const std::vector<uint8_t> *host = nullptr) {
  rig.HostPixels = host != nullptr ? *host : rig.SnapshotPixels;
  rig.Image.Pixels = rig.HostPixels.empty() ? nullptr : rig.HostPixels.data();
  rig.Redraws.clear();
  rig.Job.Stopped.store(0);
  Outcome o;
  if (fast) {
    EXPECT_TRUE(rig.PrepareFast(s));
    o.Result = RenderBandFast(rig.With(s), first, last);
    ReleaseFastFrame(rig.Fast);
  } else {
    o.Result = RenderBand(rig.With(s), first, last);
  }
  o.Pixels = rig.HostPixels;
  o.Redraws = rig.Redraws;
  return o;
}

void ExpectSameOutcome(RenderRig &rig, const RenderSettings &s, const std::string &what,
                       const std::vector<uint8_t> *host = nullptr) {
  const int32_t last = rig.Image.Height - 1;
  const Outcome plain = RenderWith(rig, s, false, 0, last, host);
  const Outcome fast = RenderWith(rig, s, true, 0, last, host);
  EXPECT_EQ(plain.Result, fast.Result) << what;
  ASSERT_EQ(plain.Redraws.size(), fast.Redraws.size()) << what;
  for (size_t i = 0; i < plain.Redraws.size(); ++i)
    EXPECT_TRUE(plain.Redraws[i].Y1 == fast.Redraws[i].Y1 &&
                plain.Redraws[i].X2 == fast.Redraws[i].X2)
        << what;
  ASSERT_EQ(plain.Pixels.size(), fast.Pixels.size());
  for (size_t i = 0; i < plain.Pixels.size(); ++i) {
    if (plain.Pixels[i] != fast.Pixels[i]) {
      const size_t pixel = i / 4;
      ADD_FAILURE() << what << ": pixel (" << pixel % rig.Image.Width << ", "
                    << pixel / rig.Image.Width << ") byte " << i % 4 << " plain "
                    << int(plain.Pixels[i]) << " fast " << int(fast.Pixels[i]);
      return;
    }
  }
}

std::string Describe(int32_t n, const RenderSettings &s, int32_t w, int32_t h, int32_t order) {
  char text[320];
  std::snprintf(text, sizeof text,
                "case %d %dx%d order %d light (%.17g, %.17g) falloff %d L%d D%d G%d F%d R%d "
                "mode %d sampling %d size %d force %d",
                n, w, h, order, s.LightX, s.LightY, s.Falloff, s.Lighten, s.Darken, s.Glow,
                s.DistanceFade, s.Rays, s.RenderMode, s.SampleSize, s.Shadow, s.Force);
  return text;
}

RenderSettings RandomSettings(std::mt19937 &rng, int32_t n, int32_t w, int32_t h,
                              ChannelOrder order) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto pick = [&rng](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(rng);
  };
  RenderSettings s = DefaultSettings();
  FillTestRamp(s.ColourRamp, order);
  if (n % 3 == 0)
    for (auto &entry : s.ColourRamp)
      for (auto &b : entry)
        b = static_cast<uint8_t>(pick(0, 255));
  // Every combination of the four options, with and without rays.
  const int32_t options = n % 32;
  SetOptionBits(s, options);
  s.RenderMode = (n / 32) % 3; // Low, High, and another non-zero value
  s.SampleSize = pick(-4, 10);
  s.Shadow = pick(-2, 25);
  s.Force = pick(0, 120);
  s.ShadeForce = unit(rng) * 6.0 - 1.0;
  s.Multiplier = unit(rng) * 6.0 - 1.0;
  s.FadeMultiplier = unit(rng) * 4.0 - 0.5;
  switch (pick(0, 6)) {
  case 0: s.LightX = unit(rng) * w, s.LightY = unit(rng) * h; break;               // inside
  case 1: s.LightX = pick(0, w - 1), s.LightY = pick(0, h - 1); break;             // on a pixel
  case 2: s.LightX = pick(0, 2 * w) * 0.5, s.LightY = pick(0, 2 * h) * 0.5; break; // halves
  case 3: s.LightX = pick(0, 1) * (w - 1), s.LightY = unit(rng) * h; break;        // on the edge
  case 4: s.LightX = w, s.LightY = pick(-1, h); break;                             // just beyond
  case 5: s.LightX = unit(rng) * 6 * w - 3 * w, s.LightY = -pick(1, 3 * h); break; // outside
  default: // within rounding distance of a pixel centre
    s.LightX = pick(0, w - 1) + std::ldexp(pick(-2, 2), -pick(30, 52));
    s.LightY = pick(0, h - 1) + std::ldexp(pick(-2, 2), -pick(30, 52));
  }
  switch (pick(0, 5)) {
  case 0: s.Falloff = pick(0, 3); break;
  case 1: s.Falloff = -pick(1, 60); break;
  case 2: s.Falloff = std::numeric_limits<int32_t>::max(); break;
  case 3: s.Falloff = std::numeric_limits<int32_t>::min(); break;
  default: s.Falloff = pick(4, 90);
  }
  return s;
}

// Each case runs on one pixel path, forced; a path this processor lacks is
// skipped, so the test log shows which paths a machine could not check.
class PixelPathCase : public ::testing::TestWithParam<PixelPath> {
protected:
  void SetUp() override {
    if (!PixelPathAvailable(GetParam())) GTEST_SKIP() << "this processor lacks the path";
    ForcePixelPath(GetParam());
    ASSERT_EQ(ChosenPixelPath(), GetParam());
  }
  void TearDown() override { ForcePixelPath(PixelPath::Automatic); }
};

std::string PathName(const ::testing::TestParamInfo<PixelPath> &info) {
  switch (info.param) {
  case PixelPath::Scalar: return "Scalar";
  case PixelPath::Sse2: return "Sse2";
  case PixelPath::Avx2: return "Avx2";
  default: return "Automatic";
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, PixelPathCase,
                         ::testing::Values(PixelPath::Scalar, PixelPath::Sse2, PixelPath::Avx2),
                         PathName);

TEST_P(PixelPathCase, RandomCasesGiveThePlainBytes) {
  std::mt19937 rng(20261222);
  for (int32_t n = 0; n < 384; ++n) {
    const int32_t w = std::uniform_int_distribution<int32_t>(1, n % 7 == 0 ? 3 : 34)(rng);
    const int32_t h = std::uniform_int_distribution<int32_t>(1, n % 11 == 0 ? 3 : 30)(rng);
    const int32_t orderIndex = n % 4;
    const ChannelOrder order = ChannelOrders[orderIndex];
    const Picture picture = RandomPicture(rng, w, h);
    const RenderSettings s = RandomSettings(rng, n, w, h, order);
    RenderRig rig(picture, order);
    ExpectSameOutcome(rig, s, Describe(n, s, w, h, orderIndex));
    if (HasFailure()) return;
  }
}

// Lights on whole pixels inside the image, whose rays the frame sums line
// by line where the haze is on: whole frames of each option set with rays,
// lights at the corners, on the edges and inside, give the plain bytes.
TEST_P(PixelPathCase, LightsOnWholePixelsGiveThePlainBytes) {
  std::mt19937 rng(20270103);
  const int32_t sizes[][2] = {{37, 29}, {64, 9}, {5, 48}, {1, 1}};
  for (const auto &size : sizes) {
    const int32_t w = size[0], h = size[1];
    const Picture picture = RandomPicture(rng, w, h);
    RenderRig rig(picture, ChannelOrders[1]);
    const double lights[][2] = {{0, 0},
                                {w - 1.0, h - 1.0},
                                {w - 1.0, 0},
                                {0, static_cast<double>(h / 2)},
                                {static_cast<double>(w / 2), static_cast<double>(h / 2)},
                                {static_cast<double>(rng() % w), static_cast<double>(rng() % h)}};
    for (const auto &light : lights)
      for (const int32_t options : {0x1F, 0x14, 0x1C, 0x18}) { // Raytracing with haze, fade or both
        RenderSettings s = DefaultSettings();
        FillTestRamp(s.ColourRamp, ChannelOrders[1]);
        SetOptionBits(s, options);
        s.LightX = light[0];
        s.LightY = light[1];
        s.Falloff = 20 + static_cast<int32_t>(rng() % 40);
        ExpectSameOutcome(rig, s,
                          std::to_string(w) + "x" + std::to_string(h) + " light " +
                              std::to_string(light[0]) + ", " + std::to_string(light[1]) +
                              " options " + std::to_string(options));
        if (HasFailure()) return;
      }
  }
}

// Settings the fast pass does not vouch for still give the plain bytes.
TEST_P(PixelPathCase, UnusualSettingsGiveThePlainBytes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char *Name;
    void (*Apply)(RenderSettings &);
  };
  static double nanValue, infValue;
  nanValue = nan;
  infValue = inf;
  const Case cases[] = {
      {"NaN light x", [](RenderSettings &s) { s.LightX = nanValue; }},
      {"NaN light y", [](RenderSettings &s) { s.LightY = nanValue; }},
      {"infinite light", [](RenderSettings &s) { s.LightX = -infValue; }},
      {"huge light", [](RenderSettings &s) { s.LightY = 3.0e12; }},
      {"far light", [](RenderSettings &s) { s.LightX = 2.0e7, s.Falloff = 2147483647; }},
      {"NaN fade multiplier", [](RenderSettings &s) { s.FadeMultiplier = nanValue; }},
      {"infinite density", [](RenderSettings &s) { s.Multiplier = infValue; }},
      {"huge power", [](RenderSettings &s) { s.ShadeForce = 1.0e300; }},
      {"NaN power", [](RenderSettings &s) { s.ShadeForce = nanValue; }},
      {"huge size", [](RenderSettings &s) { s.Shadow = 2147483647; }},
      {"lowest size", [](RenderSettings &s) { s.Shadow = -2147483647 - 1; }},
      {"huge sampling", [](RenderSettings &s) { s.SampleSize = 2147483647; }},
      {"lowest sampling", [](RenderSettings &s) { s.SampleSize = -2147483647 - 1; }},
      {"huge strength", [](RenderSettings &s) { s.Force = 2147483647; }},
  };
  std::mt19937 rng(7);
  const Picture picture = RandomPicture(rng, 19, 13);
  for (const Case &c : cases) {
    for (int32_t mode : {0, 1}) {
      RenderSettings s = DefaultSettings();
      FillTestRamp(s.ColourRamp, ChannelOrders[2]);
      s.Lighten = s.Darken = s.Glow = s.DistanceFade = s.Rays = 1;
      s.RenderMode = mode;
      s.LightX = 9.5;
      s.LightY = 4;
      s.Falloff = 40;
      s.SampleSize = 2;
      c.Apply(s);
      RenderRig rig(picture, ChannelOrders[2]);
      ExpectSameOutcome(rig, s, std::string(c.Name) + (mode ? " high" : " low"));
    }
  }
}

// Every option set on a row of whole blocks and a tail, with the light on a
// pixel (distances d² + 1 that are powers of two, the logarithm's other
// formulas), on a half pixel, between pixels and in a corner, the circle
// cutting the image so that blocks hold pixels inside and beyond it.
TEST_P(PixelPathCase, EveryOptionSetAroundTheLight) {
  std::mt19937 rng(41);
  const Picture picture = RandomPicture(rng, 41, 11);
  const double lights[][2] = {{20, 5}, {20.5, 5.5}, {13.3, 7.9}, {40, 0}};
  for (int32_t options = 0; options < 32; ++options) {
    for (int32_t l = 0; l < 4; ++l) {
      const ChannelOrder order = ChannelOrders[(options + l) % 4];
      RenderSettings s = DefaultSettings();
      FillTestRamp(s.ColourRamp, order);
      for (int32_t i = 0; i < RampEntries; i += 2)
        s.ColourRamp[i][options % 4] = static_cast<uint8_t>(i * 7);
      SetOptionBits(s, options);
      s.RenderMode = (options + l) % 2;
      s.SampleSize = 1 + l % 3;
      s.Shadow = 6;
      s.Force = 60;
      s.ShadeForce = l == 2 ? -1.5 : 2.0; // edge light of both signs
      s.Multiplier = 3.0;
      s.FadeMultiplier = 0.7;
      s.LightX = lights[l][0];
      s.LightY = lights[l][1];
      s.Falloff = 17;
      RenderRig rig(picture, order);
      ExpectSameOutcome(rig, s,
                        "options " + std::to_string(options) + " light " + std::to_string(l));
      if (HasFailure()) return;
    }
  }
}

// The edge light over areas wider than a probe's reach: opaque and flat
// translucent ones, with edges toward and away from the light and at the
// image's border, where a block's probes may be answered from the alpha
// around it; and lone pixels at every place in a run of transparent ones,
// which the edge light alone passes over without reading them.
TEST_P(PixelPathCase, EdgeLightOverWideAreasAndLonePixels) {
  Picture picture = BlankPicture(70, 40);
  FillRectangle(picture, 0, 0, 30, 22, 200, 120, 40, 255);
  FillRectangle(picture, 40, 4, 69, 30, 90, 200, 160, 120);
  FillRectangle(picture, 48, 10, 60, 20, 250, 250, 90, 255);
  // Inside each area a line of alpha one below it: a walk that meets it
  // averages one below the pixel's own alpha.
  FillRectangle(picture, 20, 5, 20, 15, 200, 120, 40, 254);
  FillRectangle(picture, 42, 25, 66, 25, 90, 200, 160, 119);
  for (int32_t x : {0, 14, 15, 16, 17, 31, 32, 47, 63, 66, 69})
    PutPremultiplied(picture, x, 34 + x % 5, 255, 255, 255, 40 + 3 * x);
  const double lights[][2] = {{35, 20}, {35.5, 36}, {3.25, 38.5}, {69, 0}};
  for (int32_t options : {1, 2, 3, 9, 11, 7}) {
    for (int32_t shadow : {-3, 1, 2, 10, 64, 65}) {
      for (int32_t l = 0; l < 4; ++l) {
        RenderSettings s = DefaultSettings();
        FillTestRamp(s.ColourRamp, ChannelOrders[l]);
        SetOptionBits(s, options);
        s.RenderMode = shadow == 10 && l == 3 ? 1 : 0;
        s.SampleSize = 1;
        s.Shadow = shadow;
        s.Force = 80;
        s.ShadeForce = l % 2 == 0 ? 3.0 : 60.0; // the latter lights a difference of 1
        s.LightX = lights[l][0];
        s.LightY = lights[l][1];
        s.Falloff = 90;
        RenderRig rig(picture, ChannelOrders[l]);
        ExpectSameOutcome(rig, s,
                          "options " + std::to_string(options) + " size " + std::to_string(shadow) +
                              " light " + std::to_string(l));
        if (HasFailure()) return;
      }
    }
  }
}

// A snapshot that is its own mirror image about the light's column, so
// that blocks left of the light see the pixels of blocks right of it, and a
// host image that differs from the snapshot on one side only: only pixels
// whose snapshot and host bytes both mirror their partner's may take its
// result.
TEST_P(PixelPathCase, MirroredPixelsAroundTheLight) {
  std::mt19937 rng(5);
  const Picture half = RandomPicture(rng, 23, 9);
  Picture picture = BlankPicture(45, 9);
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 23; ++x)
      for (int32_t k = 0; k < 4; ++k)
        picture.At(22 + x, y)[k] = picture.At(22 - x, y)[k] = half.At(x, y)[k];
  for (int32_t options : {4, 8, 12, 5, 20, 24}) {
    for (int32_t l = 0; l < 2; ++l) {
      const ChannelOrder order = ChannelOrders[(options + l) % 4];
      RenderRig rig(picture, order);
      std::vector<uint8_t> host = rig.SnapshotPixels;
      for (int32_t x : {1, 6, 13, 18, 21})
        host[(static_cast<size_t>(x % 9) * 45 + x) * 4 + (x % 4)] ^= 0x5A;
      RenderSettings s = DefaultSettings();
      FillTestRamp(s.ColourRamp, order);
      SetOptionBits(s, options);
      s.SampleSize = 1;
      s.Force = 70;
      s.Multiplier = 4.0;
      s.LightX = l == 0 ? 22 : 22.5; // on a pixel, then between two
      s.LightY = 4;
      s.Falloff = 30;
      const std::string what = "options " + std::to_string(options) + " light " + std::to_string(l);
      ExpectSameOutcome(rig, s, what + " snapshot");
      ExpectSameOutcome(rig, s, what + " other host pixels", &host);
      if (HasFailure()) return;
    }
  }
}

// Rows mirrored about the light's row: rows 2k and their mirror images (a
// pair of them transparent) hold the same snapshot pixels,
// while the rows next to them do not, so that the edge light of a pixel and
// of its twin differ; and a host image that differs from the snapshot in an
// upper row (whose twin, and every row above it, then may not be taken
// from) and in single pixels of lower rows. Bands that start between twins
// take only from rows they lit themselves.
TEST_P(PixelPathCase, RowsMirroredAboutTheLight) {
  constexpr int32_t Width = 45, Height = 23;
  std::mt19937 rng(8);
  Picture picture = RandomPicture(rng, Width, Height);
  for (int32_t y = 0; y < 11; y += 2)
    for (int32_t x = 0; x < Width; ++x)
      for (int32_t k = 0; k < 4; ++k) {
        if (y == 4) picture.At(x, y)[k] = 0;
        picture.At(x, 22 - y)[k] = picture.At(x, y)[k];
      }
  for (int32_t options : {4, 8, 12, 13, 7, 15, 14, 3, 28}) {
    for (int32_t l = 0; l < 2; ++l) {
      const ChannelOrder order = ChannelOrders[(options + l) % 4];
      RenderRig rig(picture, order);
      std::vector<uint8_t> host = rig.SnapshotPixels;
      host[(2 * Width + 30) * 4 + 1] ^= 0x21; // an upper row: it and the rows above, lit plainly
      for (int32_t x : {3, 17, 40})
        host[(static_cast<size_t>(14 + x % 3 * 2) * Width + x) * 4 + x % 4] ^= 0x5A;
      RenderSettings s = DefaultSettings();
      FillTestRamp(s.ColourRamp, order);
      SetOptionBits(s, options);
      s.SampleSize = 1;
      s.Shadow = 4;
      s.Force = 70;
      s.ShadeForce = 30.0;
      s.Multiplier = 4.0;
      s.LightX = l == 0 ? 22 : 13.25; // pairs of mirrored blocks, then runs of twins
      s.LightY = 11;
      s.Falloff = 40;
      const std::string what = "options " + std::to_string(options) + " light " + std::to_string(l);
      ExpectSameOutcome(rig, s, what + " snapshot");
      ExpectSameOutcome(rig, s, what + " other host pixels", &host);
      const Outcome plain = RenderWith(rig, s, false, 0, Height - 1, &host);
      rig.HostPixels = host;
      rig.Image.Pixels = rig.HostPixels.data();
      ASSERT_TRUE(rig.PrepareFast(s));
      for (const auto &band : {std::pair<int32_t, int32_t>{0, 8}, {9, 14}, {15, 22}})
        EXPECT_EQ(RenderBandFast(rig.With(s), band.first, band.second), 1);
      ReleaseFastFrame(rig.Fast);
      EXPECT_EQ(rig.HostPixels, plain.Pixels) << what << " in bands";
      if (HasFailure()) return;
    }
  }
}

// The ramp positions' logarithm gives NaturalLog's bits in every lane: at
// and around powers of two, √2 and the ends of the reduced range where the
// formula changes, at whole distances and across the range of d² + 1.
TEST_P(PixelPathCase, TheLogarithmInLanesHasTheBitsOfNaturalLog) {
  std::vector<double> in;
  auto withHighWord = [](int32_t exponent, uint32_t top, uint32_t low) {
    const uint64_t bits = static_cast<uint64_t>((1023u + exponent) << 20 | top) << 32 | low;
    return std::bit_cast<double>(bits);
  };
  for (int32_t e = 0; e < 63; ++e) {
    const double power = std::ldexp(1.0, e);
    for (double x : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300),
                     power * 1.4142135623730951, power + 1.0, power + 2.0, power - 1.0})
      if (x >= 1.0) in.push_back(x);
    for (uint32_t top : {0x00000u, 0x00001u, 0x00002u, 0xFFFFDu, 0xFFFFEu, 0xFFFFFu, 0x6147Au,
                         0x6147Bu, 0x6B850u, 0x6B851u, 0x6B852u, 0x6A09Eu, 0x6A09Fu})
      for (uint32_t low : {0u, 1u, 0x80000000u, 0xFFFFFFFFu})
        in.push_back(withHighWord(e, top, low));
  }
  for (int32_t d2 = 0; d2 < 3000; ++d2)
    in.push_back(d2 + 1.0);
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> exponent(0.0, 62.0);
  for (int32_t i = 0; i < 20000; ++i)
    in.push_back(std::exp2(exponent(rng)));
  in.push_back(1.0); // and a tail shorter than a vector
  std::vector<double> out(in.size());
  PixelPathBuildOf(GetParam()).Logarithms(in.data(), out.data(), static_cast<int32_t>(in.size()));
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_EQ(std::bit_cast<uint64_t>(out[i]), std::bit_cast<uint64_t>(NaturalLog(in[i])))
        << "ln(" << std::hexfloat << in[i] << ") at " << std::dec << i;
}

TEST(PixelPaths, TheWidestPathIsChosenAndAMissingOneNeverForced) {
  const bool avx2 = PixelPathAvailable(PixelPath::Avx2);
  EXPECT_TRUE(PixelPathAvailable(PixelPath::Scalar));
  EXPECT_TRUE(PixelPathAvailable(PixelPath::Sse2));
  EXPECT_EQ(ChosenPixelPath(), avx2 ? PixelPath::Avx2 : PixelPath::Sse2);
  ForcePixelPath(PixelPath::Scalar);
  EXPECT_EQ(ChosenPixelPath(), PixelPath::Scalar);
  ForcePixelPath(PixelPath::Avx2);
  EXPECT_EQ(ChosenPixelPath(), avx2 ? PixelPath::Avx2 : PixelPath::Scalar);
  ForcePixelPath(PixelPath::Automatic);
  EXPECT_EQ(&PixelPathBuildOf(PixelPath::Automatic), avx2 ? &Avx2Pixels : &Sse2Pixels);
}

TEST(PixelPaths, RowsWithProbesPixelByPixelTakeSse2OnlyIn32BitBuildsAndNeverWhenForced) {
  const PixelPath widest = ChosenPixelPath();
  const bool narrowed = sizeof(void *) == 4 && widest == PixelPath::Avx2;
  EXPECT_EQ(ChosenPixelPathForRows(false), widest);
  EXPECT_EQ(ChosenPixelPathForRows(true), narrowed ? PixelPath::Sse2 : widest);
  for (PixelPath forced : {PixelPath::Scalar, PixelPath::Sse2, PixelPath::Avx2}) {
    if (!PixelPathAvailable(forced)) continue;
    ForcePixelPath(forced);
    EXPECT_EQ(ChosenPixelPathForRows(true), forced);
    EXPECT_EQ(ChosenPixelPathForRows(false), forced);
  }
  ForcePixelPath(PixelPath::Automatic);
}

RenderSettings AllOptions() {
  RenderSettings s = DefaultSettings();
  FillTestRamp(s.ColourRamp, ChannelOrders[0]);
  s.Lighten = s.Darken = s.Glow = s.DistanceFade = s.Rays = 1;
  s.LightX = 7.25;
  s.LightY = 5.5;
  s.Falloff = 30;
  return s;
}

// Bands rendered one after another, as the driver hands them out, give the
// bytes of one band over the whole image.
TEST(FastRenderPass, BandsTogetherGiveTheWholeImage) {
  std::mt19937 rng(11);
  RenderRig rig(RandomPicture(rng, 23, 17), ChannelOrders[0]);
  const RenderSettings s = AllOptions();
  const Outcome whole = RenderWith(rig, s, false, 0, 16);
  rig.HostPixels = rig.SnapshotPixels;
  rig.Image.Pixels = rig.HostPixels.data();
  rig.Redraws.clear();
  ASSERT_TRUE(rig.PrepareFast(s));
  for (int32_t first : {0, 5, 6, 12})
    EXPECT_EQ(RenderBandFast(rig.With(s), first,
                             first == 0   ? 4
                             : first == 5 ? 5
                             : first == 6 ? 11
                                          : 16),
              1);
  ReleaseFastFrame(rig.Fast);
  EXPECT_EQ(rig.HostPixels, whole.Pixels);
  ASSERT_EQ(rig.Redraws.size(), 17u);
  for (int32_t i = 0; i < 17; ++i) {
    EXPECT_EQ(rig.Redraws[i].Y1, i);
    EXPECT_EQ(rig.Redraws[i].Y2, i);
    EXPECT_EQ(rig.Redraws[i].X1, 0);
    EXPECT_EQ(rig.Redraws[i].X2, 22);
  }
}

TEST(FastRenderPass, AnAbortedFrameStopsBeforeTheFirstRow) {
  std::mt19937 rng(3);
  RenderRig rig(RandomPicture(rng, 9, 6), ChannelOrders[3]);
  ASSERT_TRUE(rig.PrepareFast(AllOptions()));
  rig.Job.Stopped.store(1);
  EXPECT_EQ(RenderBandFast(rig.With(AllOptions()), 0, 5), 0);
  ReleaseFastFrame(rig.Fast);
  EXPECT_EQ(rig.Job.Stopped.load(), 1);
  EXPECT_EQ(rig.HostPixels, rig.SnapshotPixels);
  EXPECT_TRUE(rig.Redraws.empty());
}

TEST(FastRenderPass, EscapeIsTestedBeforeEachRowAndStopsTheBand) {
  TBUReset();
  ASSERT_EQ(TBCreateDialog(nullptr, &PanelDialog, 0, 0, 100, 100, 0, "", nullptr, 0, nullptr), 1);
  ASSERT_NE(PanelDialog, nullptr);
  std::mt19937 rng(5);
  RenderRig rig(RandomPicture(rng, 8, 7), ChannelOrders[1]);
  rig.AfterRedraw = [](int32_t row) {
    if (row == 2) TBUSetEscape(1);
  };
  const RenderSettings s = AllOptions();
  const Outcome plain = RenderWith(rig, s, false, 0, 6);
  TBUSetEscape(0);
  const int32_t before = TBUEscapeTestCount();
  const Outcome fast = RenderWith(rig, s, true, 0, 6);
  const int32_t tests = TBUEscapeTestCount() - before;
  TBUSetEscape(0);
  PanelDialog = nullptr;
  TBUReset();
  EXPECT_EQ(plain.Result, 0);
  EXPECT_EQ(fast.Result, 0);
  EXPECT_EQ(rig.Job.Stopped.load(), 1);
  EXPECT_EQ(tests, 4); // rows 0, 1, 2, and the refused row 3
  EXPECT_EQ(fast.Redraws.size(), 3u);
  EXPECT_EQ(fast.Pixels, plain.Pixels);
}

// A job with calls of its own, as a host without the panel makes one: in
// both passes the stop test comes before each row and the row-done call after
// it, each with the job's context and nothing through the record; a stop
// leaves the rows after it as they were. Without calls every row is lit.
TEST(RenderJobCalls, TheJobsOwnCallsFrameEachRowInBothPasses) {
  struct Log {
    std::vector<int32_t> Events; // -1: a stop test; otherwise the row done
    std::vector<int32_t> LastColumns;
    int32_t RowsBeforeStop;
  };
  std::mt19937 rng(21);
  RenderRig rig(RandomPicture(rng, 7, 6), ChannelOrders[2]);
  const RenderSettings s = AllOptions();
  const Outcome reference = RenderWith(rig, s, false, 0, 5);
  for (bool fast : {false, true}) {
    const std::string what = fast ? "fast" : "plain";
    rig.HostPixels = rig.SnapshotPixels;
    rig.Redraws.clear();
    Log log{{}, {}, 3};
    RenderJob &job = rig.With(s);
    job.Stopped.store(0);
    job.Context = &log;
    job.StopRequested = [](void *context) {
      Log &l = *static_cast<Log *>(context);
      l.Events.push_back(-1);
      return static_cast<int32_t>(l.LastColumns.size()) == l.RowsBeforeStop;
    };
    job.RowDone = [](void *context, int32_t row, int32_t lastColumn) {
      Log &l = *static_cast<Log *>(context);
      l.Events.push_back(row);
      l.LastColumns.push_back(lastColumn);
    };
    if (fast) {
      ASSERT_TRUE(rig.PrepareFast(s));
    }
    const int32_t result = fast ? RenderBandFast(job, 1, 5) : RenderBand(job, 1, 5);
    ReleaseFastFrame(rig.Fast);
    EXPECT_EQ(result, 0) << what;
    EXPECT_EQ(job.Stopped.load(), 1) << what;
    EXPECT_EQ(log.Events, (std::vector<int32_t>{-1, 1, -1, 2, -1, 3, -1})) << what;
    EXPECT_EQ(log.LastColumns, (std::vector<int32_t>{6, 6, 6})) << what;
    EXPECT_TRUE(rig.Redraws.empty()) << what;
    const size_t rowBytes = 7 * 4;
    for (size_t y = 0; y < 6; ++y) {
      const std::vector<uint8_t> &expected =
          y >= 1 && y <= 3 ? reference.Pixels : rig.SnapshotPixels;
      EXPECT_TRUE(std::equal(rig.HostPixels.begin() + y * rowBytes,
                             rig.HostPixels.begin() + (y + 1) * rowBytes,
                             expected.begin() + y * rowBytes))
          << what << " row " << y;
    }

    rig.HostPixels = rig.SnapshotPixels;
    job.Stopped.store(0);
    job.StopRequested = nullptr;
    job.RowDone = nullptr;
    if (fast) {
      ASSERT_TRUE(rig.PrepareFast(s));
    }
    EXPECT_EQ(fast ? RenderBandFast(job, 0, 5) : RenderBand(job, 0, 5), 1) << what;
    ReleaseFastFrame(rig.Fast);
    EXPECT_EQ(rig.HostPixels, reference.Pixels) << what << " without calls";
    EXPECT_TRUE(rig.Redraws.empty()) << what;
    UseHostRenderCalls(job, &rig.Record);
  }
}

TEST(FastRenderPass, WithoutAPanelTheBandGoesOn) {
  TBUReset();
  PanelDialog = nullptr;
  TBUSetEscape(1);
  std::mt19937 rng(6);
  RenderRig rig(RandomPicture(rng, 5, 4), ChannelOrders[0]);
  const Outcome fast = RenderWith(rig, AllOptions(), true, 0, 3);
  TBUSetEscape(0);
  EXPECT_EQ(fast.Result, 1);
  EXPECT_EQ(fast.Redraws.size(), 4u);
  EXPECT_EQ(TBUEscapeTestCount(), 0);
  TBUReset();
}

TEST(FastRenderPass, NothingToDoTouchesNothing) {
  std::mt19937 rng(9);
  RenderRig rig(RandomPicture(rng, 6, 5), ChannelOrders[0]);
  ASSERT_TRUE(rig.PrepareFast(AllOptions()));
  RenderSettings onlyRays = AllOptions();
  onlyRays.Lighten = onlyRays.Darken = onlyRays.Glow = onlyRays.DistanceFade = 0;
  EXPECT_EQ(RenderBandFast(rig.With(onlyRays), 0, 4), 1);
  EXPECT_EQ(RenderBandFast(rig.With(AllOptions()), 3, 2), 1);
  ReleaseFastFrame(rig.Fast);
  EXPECT_EQ(rig.HostPixels, rig.SnapshotPixels);
  EXPECT_TRUE(rig.Redraws.empty());
}

// Without prepared data (none made, made for another alpha byte, or made for
// settings that read less) the band is the plain one.
TEST(FastRenderPass, WithoutPreparedDataTheBandIsThePlainOne) {
  std::mt19937 rng(13);
  RenderRig rig(RandomPicture(rng, 12, 9), ChannelOrders[0]);
  const RenderSettings s = AllOptions();
  const Outcome plain = RenderWith(rig, s, false, 0, 8);
  RenderSettings noRays = s;
  noRays.Rays = 0;
  for (int32_t variant = 0; variant < 4; ++variant) {
    rig.HostPixels = rig.SnapshotPixels;
    rig.Image.Pixels = rig.HostPixels.data();
    if (variant == 1) {
      ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 0, s)); // another alpha byte
    }
    if (variant == 2) {
      ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, s));
      ReleaseFastFrame(rig.Fast);
    }
    if (variant == 3) {
      ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, noRays));
    }
    EXPECT_EQ(RenderBandFast(rig.With(s), 0, 8), 1);
    ReleaseFastFrame(rig.Fast);
    EXPECT_EQ(rig.HostPixels, plain.Pixels) << "variant " << variant;
  }
  EXPECT_FALSE(rig.Fast.Frame.Ready);
}

// Only what the settings read is made, and never more than two images and
// a byte a pixel.
TEST(FastRenderPass, PreparedDataFollowsTheSettingsAndStaysWithinTwoImagesAndAPlane) {
  for (const auto &size : {std::pair<int32_t, int32_t>{1, 1}, {37, 3}, {64, 48}}) {
    RenderRig rig(BlankPicture(size.first, size.second), ChannelOrders[0]);
    const size_t image = static_cast<size_t>(size.first) * size.second * 4;
    // The sums, and each row's sums at the edges of the strips of 64 entries
    // they are made in.
    const size_t sums = static_cast<size_t>(size.first + 1) * (size.second + 1) * 4 +
                        static_cast<size_t>(size.second) * (size.first / 64 + 1) * 4;
    RenderSettings s = DefaultSettings();
    s.Glow = s.DistanceFade = 1;
    // Off whole pixels, so that the rays are walked and not summed (below).
    s.LightX = 0.5;
    ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, s));
    EXPECT_EQ(rig.Fast.Frame.Bytes, 0u) << "no rays, no probes";
    s.Rays = 1;
    ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, s));
    // Each alpha plane has PlanePadding bytes before and after it.
    const size_t plane = image / 4 + 2 * PlanePadding;
    // The runs ahead of the walks along either axis, a byte a pixel each,
    // and the four lines in which each is made.
    const size_t lineBytes = RunLineStride(static_cast<size_t>(std::max(size.first, size.second)));
    const size_t runs = image / 2 + 8 * lineBytes;
    EXPECT_EQ(rig.Fast.Frame.Bytes, 2 * plane + runs) << "rays";
    s.Rays = 0;
    s.Lighten = 1;
    s.RenderMode = 1;
    ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, s));
    EXPECT_EQ(rig.Fast.Frame.Bytes, plane) << "probes, high quality";
    RenderSettings unusedRays = s;
    unusedRays.Glow = unusedRays.DistanceFade = 0;
    ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, unusedRays));
    EXPECT_EQ(rig.Fast.Frame.Bytes, plane) << "rays whose result nothing reads";
    ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, s));
    s.Rays = 1;
    s.RenderMode = 0;
    s.SampleSize = 3;
    ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, s));
    EXPECT_EQ(rig.Fast.Frame.Bytes, 2 * plane + runs + sums) << "everything";
    EXPECT_LE(rig.Fast.Frame.Bytes, 2 * image + image / 4 +
                                        4 * (2 * size.first + 2 * size.second + 1) + size.first +
                                        4 * PlanePadding + 8 * lineBytes);
    // Past the smallest frames, whose sums' borders and paddings weigh most.
    if (image >= 4096) {
      EXPECT_LE(rig.Fast.Frame.Bytes, 2 * image + image / 4);
    }
    // With the light on a whole pixel the rays are summed into a plane of
    // an image's size, in a row of depths for each unit of that work.
    s.LightX = 0;
    ASSERT_TRUE(PrepareFastFrame(rig.Fast, rig.Job.Snapshot, 3, s));
    const size_t depths = SharedRayUnits * SharedRayDepths(size.first, size.second) * 4;
    EXPECT_EQ(rig.Fast.Frame.Bytes, 2 * plane + runs + sums + image + depths) << "summed rays";
    ReleaseFastFrame(rig.Fast);
    EXPECT_EQ(rig.Fast.Frame.Bytes, 0u);
  }
  RenderRig empty(0, 0, {}, ChannelOrders[0]);
  EXPECT_FALSE(PrepareFastFrame(empty.Fast, empty.Job.Snapshot, 3, AllOptions()));
  EXPECT_FALSE(PrepareFastFrame(empty.Fast, empty.Job.Snapshot, -1, AllOptions()));
}

} // namespace
