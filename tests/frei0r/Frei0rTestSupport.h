// Helpers for the frei0r filter's tests: a frei0r host in a few lines that
// drives the filter's entry points, the tool's command line for the same
// settings, and the table of settings both are compared on. No state.
#pragma once

#include "hostkit/StraightAlpha.h"
#include "tests/tool/ToolTestSupport.h"

extern "C" {
#include <frei0r.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace frei0rtest {

using namespace tooltest;

// One parameter as a host sets it: a double (booleans too) or a text.
struct Param {
  int Index;
  double Value;
  std::string Text;
  bool IsText;
};
inline Param Number(int index, double value) { return {index, value, "", false}; }
inline Param Text(int index, const std::string &text) { return {index, 0.0, text, true}; }

enum : int {
  P_Preset,
  P_X,
  P_Y,
  P_Gradient,
  P_Processors,
  P_Lighted,
  P_Shaded,
  P_Fade,
  P_Haze,
  P_Rays,
  P_HighQuality,
  P_Strength,
  P_Falloff,
  P_Sampling,
  P_Size,
  P_Power,
  P_Mult,
  P_Density,
  P_PresetFirst,
  P_Reach,
  P_StrengthPercent,
  P_FalloffPixels,
  P_SamplingPixels,
  P_SizePixels,
  P_PowerPercent,
  P_MultTimes,
  P_ReferenceWidth
};

inline void SetParams(f0r_instance_t instance, const std::vector<Param> &params) {
  for (const Param &p : params) {
    if (p.IsText) {
      const char *text = p.Text.c_str();
      f0r_set_param_value(instance, const_cast<char **>(&text), p.Index);
    } else {
      double value = p.Value;
      f0r_set_param_value(instance, &value, p.Index);
    }
  }
}

// One frame through a fresh instance.
inline hostkit::RgbaImage Filter(const hostkit::RgbaImage &in, const std::vector<Param> &params) {
  hostkit::RgbaImage out = in;
  f0r_instance_t instance = f0r_construct(unsigned(in.Width), unsigned(in.Height));
  EXPECT_NE(instance, nullptr);
  if (instance == nullptr) return out;
  SetParams(instance, params);
  f0r_update(instance, 0.0, reinterpret_cast<const uint32_t *>(in.Pixels.data()),
             reinterpret_cast<uint32_t *>(out.Pixels.data()));
  f0r_destruct(instance);
  return out;
}

inline std::string Real(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The row of settings, for the filter and for solvane render.
struct SettingsRow {
  std::string Name;
  std::vector<Param> Params;
  std::vector<std::string> ToolArgs;
};

inline std::string ExamplesDir() { return SOLVANE_EXAMPLES_DIR; }

// Each option alone, all four, with Raytracing, High quality with Sampling
// 3, a gradient, the boxes' values, presets. The light at (0.25, 0.75) of a
// 96 × 64 frame: pixel (24, 48).
inline std::vector<SettingsRow> SettingsTable() {
  const std::vector<Param> light = {Number(P_X, 0.25), Number(P_Y, 0.75)};
  const std::vector<std::string> at = {"--light", "24,48"};
  auto row = [&](const std::string &name, std::vector<Param> params,
                 std::vector<std::string> args) {
    params.insert(params.begin(), light.begin(), light.end());
    args.insert(args.end(), at.begin(), at.end());
    return SettingsRow{name, params, args};
  };
  const std::vector<Param> four = {Number(P_Lighted, 1), Number(P_Shaded, 1), Number(P_Fade, 1),
                                   Number(P_Haze, 1)};
  const std::vector<std::string> fourArgs = {"--set", "LIGHTEN=1",      "--set", "DARKEN=1",
                                             "--set", "DISTANCEFADE=1", "--set", "GLOW=1"};
  auto with = [](std::vector<Param> a, const std::vector<Param> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto withArgs = [](std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Param> rays = {Number(P_Rays, 1)};
  const std::vector<std::string> raysArgs = {"--set", "RAYS=1"};
  return {
      // At the defaults (Power 1 %, Sampling 0) edges hardly change.
      row("Lighted", {Number(P_Lighted, 1), Number(P_Power, 1), Number(P_Sampling, 0.12)},
          {"--set", "LIGHTEN=1", "--set", "SHADEFORCE=100", "--set", "SAMPLESIZE=2"}),
      row("Shaded", {Number(P_Shaded, 1), Number(P_Power, 1), Number(P_Sampling, 0.12)},
          {"--set", "DARKEN=1", "--set", "SHADEFORCE=100", "--set", "SAMPLESIZE=2"}),
      row("Fade", {Number(P_Fade, 1)}, {"--set", "DISTANCEFADE=1"}),
      row("VolumicHaze", {Number(P_Haze, 1)}, {"--set", "GLOW=1"}),
      row("AllFour", four, fourArgs),
      row("AllFourRaytracing", with(four, rays), withArgs(fourArgs, raysArgs)),
      row("HighQualitySampling3",
          with(with(four, rays), {Number(P_HighQuality, 1), Number(P_Sampling, 0.23)}),
          withArgs(withArgs(fourArgs, raysArgs),
                   {"--set", "RENDERMODE=1", "--set", "SAMPLESIZE=3"})),
      row("Gradient", with(four, {Text(P_Gradient, "#FFF0C0FF,#FF6020C0,#2040FF00")}),
          withArgs(fourArgs, {"--gradient", "#FFF0C0FF,#FF6020C0,#2040FF00"})),
      // 0.5 of Strength is 50.5, the nearest integer 51 (halves away from zero).
      row("Boxes",
          with(with(four, rays),
               {Number(P_Strength, 0.5), Number(P_Falloff, 0.0025), Number(P_Size, 0.1),
                Number(P_Power, 0.5), Number(P_Mult, 0.5), Number(P_Density, 0.25)}),
          withArgs(withArgs(fourArgs, raysArgs),
                   {"--set", "FORCE=51", "--set", "FALLOFF=83", "--set", "SHADOW=11", "--set",
                    "SHADEFORCE=" + Real(0.1 + 0.5 * 99.9), "--set",
                    "FADEMULTIPLIER=" + Real(0.1 + 0.5 * 9.9), "--set", "MULTIPLIER=25"})),
      row("Preset", {Text(P_Preset, ExamplesDir() + "/combined.light")},
          {"--preset", ExamplesDir() + "/combined.light"}),
      row("PresetOverridden",
          {Text(P_Preset, ExamplesDir() + "/raytraced.light"), Number(P_Strength, 1.0),
           Number(P_Lighted, 0), Text(P_Gradient, "#FF8000FF,#2040FFFF")},
          {"--preset", ExamplesDir() + "/raytraced.light", "--set", "FORCE=100", "--set",
           "LIGHTEN=0", "--gradient", "#FF8000FF,#2040FFFF"}),
  };
}

// solvane render of one PNG with the arguments, from the plug-in's defaults.
inline hostkit::RgbaImage ToolRender(const ScratchDir &dir, const std::string &input,
                                     const std::vector<std::string> &args) {
  std::vector<std::string> all = {
      "render",  input,   "-o",      dir / "tool-out.png",   "--alpha", "straight",
      "--quiet", "--yes", "--prefs", dir / "fresh-prefs.ini"};
  all.insert(all.end(), args.begin(), args.end());
  std::remove((dir / "fresh-prefs.ini").c_str());
  const ToolRun run = RunTool(dir, all);
  EXPECT_EQ(run.Status, 0) << run.Err;
  return LoadPng(dir / "tool-out.png");
}

// The first pixel at which two images differ, or "" when they are equal.
inline std::string FirstDifference(const hostkit::RgbaImage &a, const hostkit::RgbaImage &b) {
  if (a.Width != b.Width || a.Height != b.Height)
    return "sizes " + std::to_string(a.Width) + "x" + std::to_string(a.Height) + " and " +
           std::to_string(b.Width) + "x" + std::to_string(b.Height);
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < a.Pixels.size(); i += 4)
    if (std::memcmp(&a.Pixels[i], &b.Pixels[i], 4) != 0 && differing++ == 0) first = i;
  if (differing == 0) return "";
  const size_t pixel = first / 4;
  auto show = [&](const hostkit::RgbaImage &m) {
    return std::to_string(m.Pixels[first]) + "," + std::to_string(m.Pixels[first + 1]) + "," +
           std::to_string(m.Pixels[first + 2]) + "," + std::to_string(m.Pixels[first + 3]);
  };
  return std::to_string(differing) + " pixels differ, first (" +
         std::to_string(pixel % size_t(a.Width)) + ", " + std::to_string(pixel / size_t(a.Width)) +
         "): " + show(a) + " against " + show(b);
}

// Until the tool gives untouched pixels back exactly as it read them, it
// gives them back premultiplied and divided out again; asked once per run.
inline bool ToolGivesBackUntouchedPixels(const ScratchDir &dir) {
  static const bool exact = [&] {
    hostkit::RgbaImage probe = Blank(4, 1);
    for (size_t i = 0; i < probe.Pixels.size(); i += 4) {
      probe.Pixels[i] = 236, probe.Pixels[i + 1] = 100, probe.Pixels[i + 2] = 40;
      probe.Pixels[i + 3] = 1;
    }
    SavePng(dir / "untouched-probe.png", probe);
    const hostkit::RgbaImage out =
        ToolRender(dir, dir / "untouched-probe.png",
                   {"--set", "LIGHTEN=1", "--set", "FALLOFF=1", "--light", "-1000,-1000"});
    return out.Pixels == probe.Pixels;
  }();
  return exact;
}

// FirstDifference between the filter's frame and the tool's; with a tool
// that does not give untouched pixels back yet, a pixel the filter gave back
// as it came in may come from the tool premultiplied and divided out again.
inline std::string DifferenceFromTool(const ScratchDir &dir, const hostkit::RgbaImage &filtered,
                                      const hostkit::RgbaImage &tool,
                                      const hostkit::RgbaImage &input) {
  if (ToolGivesBackUntouchedPixels(dir) || filtered.Pixels.size() != input.Pixels.size() ||
      tool.Pixels.size() != input.Pixels.size())
    return FirstDifference(filtered, tool);
  hostkit::RgbaImage expected = tool;
  for (size_t i = 0; i < input.Pixels.size(); i += 4) {
    const uint8_t *o = &input.Pixels[i];
    uint8_t round[4];
    for (int k = 0; k < 3; ++k)
      round[k] = hostkit::Unpremultiply(hostkit::Premultiply(o[k], o[3]), o[3]);
    round[3] = o[3];
    if (std::memcmp(&filtered.Pixels[i], o, 4) == 0 && std::memcmp(&tool.Pixels[i], round, 4) == 0)
      std::memcpy(&expected.Pixels[i], o, 4);
  }
  return FirstDifference(filtered, expected);
}

} // namespace frei0rtest
