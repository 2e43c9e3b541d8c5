// The filter's parameters as frei0r hosts see them: names, types,
// explanations, and how each double of [0, 1] maps onto the settings field
// of its panel box. No state beyond the constant table.
#pragma once

#include <cstdint>

#include "settings/RenderSettings.h"

namespace solvanefrei0r {

enum ParameterIndex : int32_t {
  ParamPreset,
  ParamX,
  ParamY,
  ParamGradient,
  ParamProcessors,
  ParamLighted,
  ParamShaded,
  ParamFade,
  ParamHaze,
  ParamRaytracing,
  ParamHighQuality,
  ParamStrength,
  ParamFalloff,
  ParamSampling,
  ParamSize,
  ParamPower,
  ParamMult,
  ParamDensity,
  // Added for the editors and GStreamer, after every parameter that command
  // lines already give by index.
  ParamPresetFirst,
  ParamReach,
  ParamStrengthPercent,
  ParamFalloffPixels,
  ParamSamplingPixels,
  ParamSizePixels,
  ParamPowerPercent,
  ParamMultTimes,
  ParamReferenceWidth,
  ParameterCount
};

// How a parameter reaches the settings: a check box's flag (or the Quality
// popup's High), an integer box, a real box, or something the filter keeps
// itself (the preset, the light, the gradient, the threads, how far the
// light reaches past the frame, the preset-first switch, the reference
// width), or a box's value in the box's own units (UnitInteger, UnitReal).
enum class ParameterKind {
  Text,
  Light,
  Flag,
  IntegerBox,
  RealBox,
  Threads,
  Reach,
  PresetFirst,
  ReferenceWidth,
  UnitInteger,
  UnitReal
};

struct ParameterInfo {
  const char *Name;
  int32_t Frei0rType; // F0R_PARAM_*
  ParameterKind Kind;
  const char *Explanation;
  int32_t RenderSettings::*IntegerField; // Flag, IntegerBox
  double RenderSettings::*RealField;     // RealBox
  double Minimum, Maximum;               // the box's range
};

extern const ParameterInfo Parameters[ParameterCount];

// The box's value for a frei0r double: minimum + d × (maximum − minimum),
// clamped to the range; integer boxes rounded to the nearest integer.
// d must be a number (not NaN).
int32_t IntegerBoxValue(const ParameterInfo &info, double d);
double RealBoxValue(const ParameterInfo &info, double d);
// The frei0r double a field's value shows as, within [0, 1].
double BoxFraction(const ParameterInfo &info, double value);

// The light's position in pixels for a fraction of the frame's size, held
// to the panel's X and Y boxes (−32768 … 32767). fraction must be a number.
// reach (frames, at least 0) widens the span: 0 … 1 then covers −reach …
// 1 + reach of the frame.
double LightPosition(double fraction, int32_t size, double reach = 0.0);

// A value in a box's own units, held to the box's range (integer boxes to the
// nearest integer); 0 is "not given".
int32_t UnitIntegerValue(const ParameterInfo &info, double value);
double UnitRealValue(const ParameterInfo &info, double value);

} // namespace solvanefrei0r
