// The ranges of the panel's number boxes: what each box offers a user, and
// what a value loaded from the preferences or a preset is held to. One place
// for both, so that the two can never disagree. No state.
#pragma once

#include <cstdint>

struct IntegerBoxRange {
  int32_t Minimum, Maximum;
};

struct RealBoxRange {
  double Minimum, Maximum;
};

inline constexpr RealBoxRange LightPositionRange{-32768.0, 32767.0}; // X and Y
inline constexpr IntegerBoxRange ForceRange{1, 100};
inline constexpr IntegerBoxRange FalloffRange{1, 32768};
inline constexpr IntegerBoxRange SampleSizeRange{1, 10};
inline constexpr IntegerBoxRange ShadowRange{1, 100};
inline constexpr RealBoxRange ShadeForceRange{0.1, 100.0};
inline constexpr RealBoxRange FadeMultiplierRange{0.1, 10.0};
inline constexpr RealBoxRange MultiplierRange{0.0, 100.0};
