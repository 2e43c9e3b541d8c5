// Test rig of the render tests: small images drawn in code, laid out in any
// channel order, a FilterRecord whose ServiceCall journals the redraws, the
// render job the plug-in would make of them, and the FNV-1a digest the
// fixture tables compare against. State: the one active rig that the
// journaling ServiceCall writes into.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/interface/HostInterface.h"
#include "plugin/HostRenderCalls.h"
#include "render/FastRenderPass.h"
#include "render/RenderPass.h"

namespace rendertest {

// Logical pixels are red, green, blue, alpha; a ChannelOrder gives the byte
// position of each of them in a laid-out pixel.
struct ChannelOrder {
  int8_t Red, Green, Blue, Alpha;
};
inline constexpr ChannelOrder ChannelOrders[] = {
    {0, 1, 2, 3}, // RGBA
    {2, 1, 0, 3}, // BGRA
    {1, 2, 3, 0}, // ARGB
    {3, 2, 1, 0}, // ABGR
};

struct Picture {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Rgba; // logical order, 4 bytes a pixel

  uint8_t *At(int32_t x, int32_t y) { return &Rgba[(static_cast<size_t>(y) * Width + x) * 4]; }
  const uint8_t *At(int32_t x, int32_t y) const {
    return &Rgba[(static_cast<size_t>(y) * Width + x) * 4];
  }
};

inline Picture BlankPicture(int32_t width, int32_t height) {
  Picture p;
  p.Width = width;
  p.Height = height;
  p.Rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  return p;
}

// Puts a premultiplied colour of the given alpha at (x, y).
inline void PutPremultiplied(Picture &p, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b,
                             int32_t alpha) {
  uint8_t *q = p.At(x, y);
  q[0] = static_cast<uint8_t>(r * alpha / 255);
  q[1] = static_cast<uint8_t>(g * alpha / 255);
  q[2] = static_cast<uint8_t>(b * alpha / 255);
  q[3] = static_cast<uint8_t>(alpha);
}

// A disc whose alpha falls from 255 to 0 across `soft` pixels at its rim.
inline void DrawSoftDisc(Picture &p, double cx, double cy, double radius, double soft, int32_t r,
                         int32_t g, int32_t b) {
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x) {
      const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      double coverage = (radius - d) / soft;
      if (coverage <= 0.0) continue;
      if (coverage > 1.0) coverage = 1.0;
      PutPremultiplied(p, x, y, r, g, b, static_cast<int32_t>(coverage * 255.0));
    }
}

inline void FillRectangle(Picture &p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r,
                          int32_t g, int32_t b, int32_t alpha) {
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      PutPremultiplied(p, x, y, r, g, b, alpha);
}

// The fixtures of the digest tables.
// 24 × 16: an opaque block, a soft-edged disc, a partly transparent bar.
inline Picture ShapesFixture() {
  Picture p = BlankPicture(24, 16);
  FillRectangle(p, 4, 3, 9, 8, 200, 120, 40, 255);
  DrawSoftDisc(p, 16.5, 8.0, 5.0, 2.5, 60, 180, 220);
  FillRectangle(p, 2, 12, 20, 14, 250, 250, 90, 100);
  return p;
}

// One pixel wide: alpha climbing and falling down the column.
inline Picture ColumnFixture() {
  Picture p = BlankPicture(1, 12);
  static const int32_t alphas[12] = {0, 0, 40, 255, 255, 255, 128, 0, 0, 255, 10, 0};
  for (int32_t y = 0; y < 12; ++y)
    PutPremultiplied(p, 0, y, 255, 200, 100, alphas[y]);
  return p;
}

// One pixel high: a soft opaque run in the middle.
inline Picture RowFixture() {
  Picture p = BlankPicture(12, 1);
  static const int32_t alphas[12] = {0, 30, 90, 200, 255, 255, 255, 255, 160, 60, 0, 0};
  for (int32_t x = 0; x < 12; ++x)
    PutPremultiplied(p, x, 0, 90, 140, 255, alphas[x]);
  return p;
}

// Premultiplied ramp: white-yellow at the light, red-brown toward the edge,
// alpha fading out.
inline void FillTestRamp(uint8_t ramp[RampEntries][4], ChannelOrder order) {
  for (int32_t i = 0; i < RampEntries; ++i) {
    const int32_t alpha = 255 - i / 3;
    const int32_t r = 255;
    const int32_t g = 255 - i / 2;
    const int32_t b = 230 - (i * 9) / 10;
    ramp[i][order.Red] = static_cast<uint8_t>(r * alpha / 255);
    ramp[i][order.Green] = static_cast<uint8_t>(g * alpha / 255);
    ramp[i][order.Blue] = static_cast<uint8_t>(b * alpha / 255);
    ramp[i][order.Alpha] = static_cast<uint8_t>(alpha);
  }
}

inline std::vector<uint8_t> LayOut(const Picture &p, ChannelOrder order) {
  std::vector<uint8_t> bytes(p.Rgba.size());
  for (size_t i = 0; i < p.Rgba.size(); i += 4) {
    bytes[i + order.Red] = p.Rgba[i + 0];
    bytes[i + order.Green] = p.Rgba[i + 1];
    bytes[i + order.Blue] = p.Rgba[i + 2];
    bytes[i + order.Alpha] = p.Rgba[i + 3];
  }
  return bytes;
}

inline std::vector<uint8_t> BackToRgba(const std::vector<uint8_t> &bytes, ChannelOrder order) {
  std::vector<uint8_t> rgba(bytes.size());
  for (size_t i = 0; i < bytes.size(); i += 4) {
    rgba[i + 0] = bytes[i + order.Red];
    rgba[i + 1] = bytes[i + order.Green];
    rgba[i + 2] = bytes[i + order.Blue];
    rgba[i + 3] = bytes[i + order.Alpha];
  }
  return rgba;
}

inline uint64_t Fnv1a64(const std::vector<uint8_t> &bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

struct Redraw {
  int32_t X1, Y1, X2, Y2;
};

// One frame's worth of render state: the host image, its snapshot, the
// record, and a job over them with the plug-in's calls (the panel's escape
// test, redraws through the record) and the rig's fast pass scratch. While it
// lives it is the target of the journaling ServiceCall.
struct RenderRig {
  FilterRecord Record{};
  ImageBlock Image{};
  std::vector<uint8_t> HostPixels;
  std::vector<uint8_t> SnapshotPixels;
  std::vector<Redraw> Redraws;
  int32_t OtherServices = 0;
  RenderJob Job;
  FastScratch Fast{};
  // Called after each journaled redraw (row y1), for escape tests.
  void (*AfterRedraw)(int32_t row) = nullptr;

  static RenderRig *&Active() {
    static RenderRig *rig = nullptr;
    return rig;
  }

  static int32_t SOLVANE_CDECL Service(FilterRecord *, int32_t service, HostWord *block) {
    RenderRig *rig = Active();
    if (service == ServiceRedrawArea) {
      rig->Redraws.push_back({static_cast<int32_t>(block[0]), static_cast<int32_t>(block[1]),
                              static_cast<int32_t>(block[2]), static_cast<int32_t>(block[3])});
      if (rig->AfterRedraw != nullptr) rig->AfterRedraw(static_cast<int32_t>(block[1]));
    } else {
      ++rig->OtherServices;
    }
    return 1;
  }

  RenderRig(int32_t width, int32_t height, std::vector<uint8_t> bytes, ChannelOrder order)
      : HostPixels(bytes), SnapshotPixels(std::move(bytes)) {
    Record.RedIndex = order.Red;
    Record.GreenIndex = order.Green;
    Record.BlueIndex = order.Blue;
    Record.AlphaIndex = order.Alpha;
    Record.ServiceCall = &RenderRig::Service;
    Image.Width = width;
    Image.Height = height;
    Image.Pixels = HostPixels.empty() ? nullptr : HostPixels.data();
    Record.Image = &Image;
    Job.Snapshot.Width = width;
    Job.Snapshot.Height = height;
    Job.Snapshot.Pixels = SnapshotPixels.empty() ? nullptr : SnapshotPixels.data();
    Job.Target = &Image;
    Job.AlphaIndex = order.Alpha;
    Job.Fast = &Fast;
    UseHostRenderCalls(Job, &Record);
    Active() = this;
  }
  RenderRig(const Picture &p, ChannelOrder order)
      : RenderRig(p.Width, p.Height, LayOut(p, order), order) {}
  ~RenderRig() {
    Active() = nullptr;
    FreeFastFramePlanes(Fast);
  }
  RenderRig(const RenderRig &) = delete;
  RenderRig &operator=(const RenderRig &) = delete;

  // The job with these settings.
  RenderJob &With(const RenderSettings &settings) {
    Job.Settings = settings;
    return Job;
  }
  int32_t Render(const RenderSettings &settings) {
    return RenderBand(With(settings), 0, Image.Height - 1);
  }
  // Prepares the rig's fast pass scratch for these settings (and alpha byte).
  bool PrepareFast(const RenderSettings &settings, const uint8_t *copyFrom = nullptr,
                   const PreparationRunner *runner = nullptr) {
    return PrepareFastFrame(Fast, Job.Snapshot, Job.AlphaIndex, settings, copyFrom, runner);
  }
  const uint8_t *HostPixel(int32_t x, int32_t y) const {
    return &HostPixels[(static_cast<size_t>(y) * Image.Width + x) * 4];
  }
};

// The stored defaults of the settings record, with every option off, the
// light at (0, 0) and an all-zero ramp.
inline RenderSettings DefaultSettings() {
  RenderSettings s{};
  s.Force = 20;
  s.Shadow = 10;
  s.SampleSize = 0;
  s.Falloff = 250;
  s.FadeMultiplier = 1.0;
  s.Multiplier = 1.0;
  s.ShadeForce = 1.0;
  return s;
}

// The options of a bit set: 1 Lighted, 2 Shaded, 4 Volumic Haze, 8 Fade,
// 16 Raytracing.
inline void SetOptionBits(RenderSettings &s, int32_t options) {
  s.Lighten = options & 1;
  s.Darken = (options >> 1) & 1;
  s.Glow = (options >> 2) & 1;
  s.DistanceFade = (options >> 3) & 1;
  s.Rays = (options >> 4) & 1;
}

// Every option and rays on, with probes and a ramp, for the allocation
// tests of both passes over the shapes fixture in channel order 1.
inline RenderSettings EveryOptionSettings(int32_t renderMode) {
  RenderSettings s = DefaultSettings();
  s.Lighten = s.Darken = s.Glow = s.DistanceFade = s.Rays = 1;
  s.RenderMode = renderMode;
  s.SampleSize = 3;
  s.Falloff = 30;
  s.LightX = 11.5;
  s.LightY = 6;
  FillTestRamp(s.ColourRamp, ChannelOrders[1]);
  return s;
}

} // namespace rendertest
