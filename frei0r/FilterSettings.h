// An instance's settings: its preset and gradient taken when set, and the
// settings record derived from them and the parameters. No state.
#pragma once

#include "frei0r/FilterInstance.h"

namespace solvanefrei0r {

// The ramp's byte positions of red, green, blue and alpha in this filter's
// RGBA pixels.
inline constexpr int32_t RgbaPositions[4] = {0, 1, 2, 3};

// Reads the instance's preset file (none when the path is empty), with one
// message when it cannot be used.
void LoadPreset(FilterInstance &instance);
// Parses the instance's gradient text (none when empty), with one message
// when it does not parse, the last good one staying.
void TakeGradient(FilterInstance &instance);

// Whether a parameter at its shown default leaves the preset's value.
bool PresetFirst(const FilterInstance &instance);
// How far x and y reach past the frame, in frames (0 … 100).
double Reach(const FilterInstance &instance);

// The settings without the light into instance.Derived, as the tool gets
// them for the same preset, gradient, boxes and ticks.
void DeriveSettings(FilterInstance &instance);

} // namespace solvanefrei0r
