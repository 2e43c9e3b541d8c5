// The option sets the render benchmarks time, with the plain pass's
// benchmark settings: stored defaults, Sampling 1, Falloff 1200 (covering a
// full-HD frame), the light at the centre, the warm bench ramp. No state.
#pragma once

#include <cstdint>

#include "bench/common/BenchImage.h"
#include "settings/RenderSettings.h"

enum BenchCase : int32_t {
  RaysAll,        // all four and Raytracing
  HighQualityAll, // all four, High quality, Sampling 3, Size 20
  FadeAlone,
  HazeAlone,
  LightedAlone,
  ShadedAlone,
  AllFour,
  BenchCaseCount
};

inline const char *const BenchCaseNames[BenchCaseCount] = {"AllFour+Raytracing",
                                                           "AllFour+High,Sampling3,Size20",
                                                           "FadeAlone",
                                                           "VolumicHazeAlone",
                                                           "LightedAlone",
                                                           "ShadedAlone",
                                                           "AllFour"};

inline RenderSettings BenchSettings(BenchCase c, int32_t width, int32_t height) {
  RenderSettings s = BenchBaseSettings(width, height);
  const bool all = c == RaysAll || c == HighQualityAll || c == AllFour;
  s.Lighten = all || c == LightedAlone;
  s.Darken = all || c == ShadedAlone;
  s.Glow = all || c == HazeAlone;
  s.DistanceFade = all || c == FadeAlone;
  s.Rays = c == RaysAll;
  if (c == HighQualityAll) {
    s.RenderMode = 1;
    s.SampleSize = 3;
    s.Shadow = 20;
  }
  return s;
}
