// The render pass over the drawn fixtures, each option alone and combined,
// in every channel order: the bytes, read back in red-green-blue-alpha order,
// must hash to the same FNV-1a digest on every target and in every order.
// The digests were checked against a separate transcription of the formulas
// (render_reference.py beside this file).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <thread>
#include <vector>

#include "tests/render/RenderTestSupport.h"

namespace {

using namespace rendertest;

enum Option : uint32_t {
  Lighted = 1,
  Shaded = 2,
  Haze = 4,
  Fade = 8,
  Rays = 16,
  High = 32,
};

struct Config {
  const char *Name;
  uint32_t Options;
  int32_t SampleSize;
};

constexpr Config Configs[] = {
    {"lighted", Lighted, 1},
    {"shaded", Shaded, 1},
    {"haze", Haze, 0},
    {"fade", Fade, 0},
    {"haze+rays", Haze | Rays, 0},
    {"fade+rays", Fade | Rays, 0},
    {"all", Lighted | Shaded | Haze | Fade, 1},
    {"all+rays", Lighted | Shaded | Haze | Fade | Rays, 1},
    {"all+high", Lighted | Shaded | Haze | Fade | High, 1},
    {"all+rays+high3", Lighted | Shaded | Haze | Fade | Rays | High, 3},
    {"edges+high0", Lighted | Shaded | High, 0},
    {"all+rays+low2", Lighted | Shaded | Haze | Fade | Rays, 2},
};

struct Scene {
  const char *Name;
  Picture (*Draw)();
  double LightX, LightY;
  int32_t Falloff;
};

constexpr Scene Scenes[] = {
    {"shapes", ShapesFixture, 11.5, 6.25, 22},
    {"column", ColumnFixture, 0.0, 4.5, 9},
    {"row", RowFixture, 6.5, 0.0, 8},
    {"shapes-light-outside", ShapesFixture, -3.0, 8.0, 30},
};

RenderSettings SettingsFor(const Scene &scene, const Config &config, ChannelOrder order) {
  RenderSettings s = DefaultSettings();
  s.Force = 60;
  s.ShadeForce = 40;
  s.Shadow = 6;
  s.Multiplier = 3;
  s.FadeMultiplier = 1.5;
  s.Lighten = (config.Options & Lighted) != 0;
  s.Darken = (config.Options & Shaded) != 0;
  s.Glow = (config.Options & Haze) != 0;
  s.DistanceFade = (config.Options & Fade) != 0;
  s.Rays = (config.Options & Rays) != 0;
  s.RenderMode = (config.Options & High) != 0 ? 1 : 0;
  s.SampleSize = config.SampleSize;
  s.LightX = scene.LightX;
  s.LightY = scene.LightY;
  s.Falloff = scene.Falloff;
  FillTestRamp(s.ColourRamp, order);
  return s;
}

uint64_t DigestOf(const Scene &scene, const Config &config, ChannelOrder order) {
  RenderRig rig(scene.Draw(), order);
  EXPECT_EQ(rig.Render(SettingsFor(scene, config, order)), 1);
  return Fnv1a64(BackToRgba(rig.HostPixels, order));
}

// Scenes × configs, in the order of the tables above.
constexpr uint64_t ExpectedDigests[4][12] = {
    {0xfa585dc8c864eb8eull, 0x900d0eeb8c3e696cull, 0x304a71d332c1321bull, 0x6293c72a28540833ull,
     0xa63978511fe17680ull, 0x2acb6811a46ba34full, 0x610c1c4efc811b7dull, 0xbbf2dd68a14064b0ull,
     0xca66a1890beba348ull, 0xdbc0585a4e6615d4ull, 0xebdb5743c20760f3ull,
     0x840ef457a6cc09f5ull}, // shapes
    {0x3a76f3296163cbefull, 0x3a76f3296163cbefull, 0x33b55779831c65d1ull, 0x3762500b495c6154ull,
     0xdce4ae2b87a020aeull, 0x86718b869e118655ull, 0xc4f0de38fdc6cf92ull, 0x497acda4bf7e7135ull,
     0x3f25981529c6d18bull, 0xeb2654cf0da2a775ull, 0x31b139483ea61bbaull,
     0xeb2654cf0da2a775ull}, // column
    {0x2e56d9fc353ba65aull, 0x2e56d9fc353ba65aull, 0xb081b81328d14ecbull, 0xfc063da58d3bdeeeull,
     0x2bc0e11f924b8c3bull, 0xb56793b06f2b0c32ull, 0x4953d66bdd90291eull, 0xd8a94d6d4a154411ull,
     0xb7d90485b1b39c52ull, 0x821e05ba8aaa8157ull, 0x18ed015cbfc55d9aull,
     0x821e05ba8aaa8157ull}, // row
    {0xf6b3ef935088155aull, 0x771894888f34aca7ull, 0x0bd37686b3956d8eull, 0x209106e88220ea7bull,
     0x60dd329b01e0e1fdull, 0x1fd56aceff75be17ull, 0x280fe47fe013b7edull, 0xdf179f5499d95063ull,
     0x7127ef3dd912aef0ull, 0x22f445fb354bea34ull, 0xabaa05d33c02fe5dull,
     0xc0acd908134e5434ull}, // shapes-light-outside
};

TEST(RenderDigest, EveryOptionAloneAndCombinedInEveryChannelOrder) {
  for (size_t i = 0; i < std::size(Scenes); ++i)
    for (size_t j = 0; j < std::size(Configs); ++j) {
      const uint64_t expected = ExpectedDigests[i][j];
      for (const ChannelOrder &order : ChannelOrders) {
        const uint64_t digest = DigestOf(Scenes[i], Configs[j], order);
        EXPECT_EQ(digest, expected) << Scenes[i].Name << " " << Configs[j].Name << " order "
                                    << int(order.Red) << int(order.Green) << int(order.Blue)
                                    << int(order.Alpha) << " digest 0x" << std::hex << digest;
      }
    }
}

TEST(RenderDigest, BandsOnSeveralThreadsGiveTheBytesOfOneBand) {
  // Each band reads only the snapshot and writes only its own rows.
  const Scene &scene = Scenes[0];
  const Config &config = Configs[9];
  const ChannelOrder order = ChannelOrders[2];
  RenderRig rig(scene.Draw(), order);
  rig.Record.ServiceCall = nullptr; // the journal is not made for threads
  // One job for every band, as a host hands the bands of a frame.
  RenderJob &job = rig.With(SettingsFor(scene, config, order));
  std::vector<std::thread> bands;
  for (int32_t first = 0; first < 16; first += 4)
    bands.emplace_back([&job, first] { EXPECT_EQ(RenderBand(job, first, first + 3), 1); });
  for (std::thread &band : bands)
    band.join();
  EXPECT_EQ(Fnv1a64(BackToRgba(rig.HostPixels, order)), ExpectedDigests[0][9]);
}

TEST(RenderDigest, EveryConfigChangesTheShapes) {
  // A digest table is only worth its entries if the renders differ.
  for (size_t i : {size_t{0}, size_t{3}}) {
    const uint64_t untouched = Fnv1a64(Scenes[i].Draw().Rgba);
    for (size_t j = 0; j < std::size(Configs); ++j)
      EXPECT_NE(ExpectedDigests[i][j], untouched) << Scenes[i].Name << " " << Configs[j].Name;
  }
}

TEST(RenderDigest, UnitLowProbesSeeNothingInOnePixelWideOrHighImages) {
  // Column 0 and row 0 count as outside for the unit Low sampler, so every
  // probe of a one-pixel-wide or one-pixel-high image reads opaque samples:
  // neither edge light nor edge shade changes a byte.
  for (size_t i : {size_t{1}, size_t{2}}) {
    const uint64_t untouched = Fnv1a64(Scenes[i].Draw().Rgba);
    EXPECT_EQ(ExpectedDigests[i][0], untouched) << Scenes[i].Name;
    EXPECT_EQ(ExpectedDigests[i][1], untouched) << Scenes[i].Name;
    for (size_t j = 2; j < std::size(Configs); ++j)
      EXPECT_NE(ExpectedDigests[i][j], untouched) << Scenes[i].Name << " " << Configs[j].Name;
  }
}

} // namespace
