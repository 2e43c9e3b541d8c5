// The parameter table and the mapping of frei0r doubles onto the panel's
// boxes. The fields and ranges of the boxes are the settings' table's; no
// state.
#include "frei0r/FilterParameters.h"

#include "settings/SettingsTable.h"

#include <cmath>
// frei0r.h declares C functions without saying so.
extern "C" {
#include <frei0r.h>
}

namespace solvanefrei0r {

namespace {

// The pixel limits that LightPosition holds its result to. An infinite x or y, which SetParameter
// stores as plus or minus 1e300, ends on one of them in a frame of any width or height above zero.
constexpr double LightBoxMinimum = LightPositionRange.Minimum;
constexpr double LightBoxMaximum = LightPositionRange.Maximum;

// Needs lo no greater than hi. A NaN fails both comparisons and comes back unchanged, so it has to
// be stopped earlier: SetParameter drops it before storing a value, and BoxFraction tests for it.
double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// A parameter bound to the setting of a panel item: its field and range.
constexpr ParameterInfo Bound(const char *name, int32_t type, ParameterKind kind,
                              const char *explanation, int32_t item) {
  // The pointer is dereferenced without a test, so item must have an entry in the settings' table.
  // Two rows may name the same item: "strength" and "strength percent" share one field and range
  // and differ in kind, which decides how the host's number is read.
  const SettingEntry &setting = *SettingOfItem(item);
  // The values go in by position and must follow the order of ParameterInfo's members. Kind has to
  // suit the field the setting has, since GetParameter reads through IntegerField for Flag and
  // IntegerBox and through RealField for RealBox.
  return {name,
          type,
          kind,
          explanation,
          setting.IntegerField,
          setting.RealField,
          setting.Minimum,
          setting.Maximum};
}

} // namespace

// clang-format off
const ParameterInfo Parameters[ParameterCount] = {
  {"preset", F0R_PARAM_STRING, ParameterKind::Text,
   "Path of a .light preset: its settings are where every other parameter starts from; a "
   "parameter set explicitly overrides it. Empty: the plug-in's defaults. A preset that cannot "
   "be read lets frames pass through unchanged.",
   nullptr, nullptr, 0, 0},
  {"x", F0R_PARAM_DOUBLE, ParameterKind::Light,
   "Light's horizontal position as a fraction of the frame's width: 0 the left edge, 1 the right "
   "edge (pixel x = fraction × width); outside 0 to 1 the light is outside the frame. Unset: the "
   "frame's centre, as the panel puts it (width / 2).",
   nullptr, nullptr, 0, 1},
  {"y", F0R_PARAM_DOUBLE, ParameterKind::Light,
   "Light's vertical position as a fraction of the frame's height: 0 the top edge, 1 the bottom "
   "edge (pixel y = fraction × height). Unset: height / 2.",
   nullptr, nullptr, 0, 1},
  {"gradient", F0R_PARAM_STRING, ParameterKind::Text,
   "Colours of lighting as in solvane --gradient: '#RRGGBBAA,#RRGGBBAA[,...]', stops evenly "
   "spaced over the ramp (straight alpha). Empty: the preset's ramp, else white.",
   nullptr, nullptr, 0, 0},
  {"processors", F0R_PARAM_DOUBLE, ParameterKind::Threads,
   "Processors to render on, a plain count rather than a fraction: 0 all of them (default), 1 "
   "the host's thread only, N at most N.",
   nullptr, nullptr, 0, 0},
  Bound("lighted", F0R_PARAM_BOOL, ParameterKind::Flag,
   "Lighted: lights opaque parts of the image (edges toward the light).",
   ItemLighted),
  Bound("shaded", F0R_PARAM_BOOL, ParameterKind::Flag,
   "Shaded: shades the opaque parts of the image (edges away from the light).",
   ItemShaded),
  Bound("fade", F0R_PARAM_BOOL, ParameterKind::Flag,
   "Fade: fades non lighted zones, opaque black beyond the falloff.",
   ItemFade),
  Bound("volumic haze", F0R_PARAM_BOOL, ParameterKind::Flag,
   "Volumic Haze: fills transparent areas with light.",
   ItemHaze),
  Bound("raytracing", F0R_PARAM_BOOL, ParameterKind::Flag,
   "Raytracing: shadow rays from every pixel to the light.",
   ItemRaytracing),
  Bound("high quality", F0R_PARAM_BOOL, ParameterKind::Flag,
   "Quality High (on) or Low (off).",
   ItemQuality),
  Bound("strength", F0R_PARAM_DOUBLE, ParameterKind::IntegerBox,
   "Strength of light: 0 to 1 maps onto 1 to 100 %, to the nearest integer.",
   ItemStrength),
  Bound("falloff", F0R_PARAM_DOUBLE, ParameterKind::IntegerBox,
   "Distance of falloff: 0 to 1 maps onto 1 to 32768 pixels, to the nearest integer.",
   ItemFalloff),
  Bound("sampling", F0R_PARAM_DOUBLE, ParameterKind::IntegerBox,
   "Sampling radius size (High quality): 0 to 1 maps onto 1 to 10, to the nearest integer.",
   ItemSampling),
  Bound("size", F0R_PARAM_DOUBLE, ParameterKind::IntegerBox,
   "Shadow size (Lighted, Shaded): 0 to 1 maps onto 1 to 100, to the nearest integer.",
   ItemSize),
  Bound("power", F0R_PARAM_DOUBLE, ParameterKind::RealBox,
   "Shading power (Lighted, Shaded): 0 to 1 maps onto 0.1 to 100 % (0.1 + d × 99.9).",
   ItemPower),
  Bound("mult", F0R_PARAM_DOUBLE, ParameterKind::RealBox,
   "Fade multiplier (Fade): 0 to 1 maps onto 0.1 to 10 (0.1 + d × 9.9).",
   ItemMultiplier),
  Bound("density", F0R_PARAM_DOUBLE, ParameterKind::RealBox,
   "Density of the fog (Volumic Haze): 0 to 1 maps onto 0 to 100 % (d × 100).",
   ItemDensity),
  {"preset first", F0R_PARAM_BOOL, ParameterKind::PresetFirst,
   "On: a parameter set to the value a new instance shows for it (its default) does not "
   "override the preset, and an empty or \"0\" text is none: for hosts that set every "
   "parameter (GStreamer, Kdenlive, Shotcut). A new instance shows it on; never set, it is "
   "off, and every parameter set overrides the preset.",
   nullptr, nullptr, 0, 1},
  {"reach", F0R_PARAM_DOUBLE, ParameterKind::Reach,
   "How far x and y reach past the frame, in frames: with reach r, x and y of 0 to 1 span "
   "-r to 1 + r of the frame (0, the default: the frame's edges). For hosts that hold x and "
   "y to 0 to 1 (GStreamer).",
   nullptr, nullptr, 0, 100},
  Bound("strength percent", F0R_PARAM_DOUBLE, ParameterKind::UnitInteger,
   "Strength of light in the panel's units, 1 to 100 %; 0: not given (strength, the preset "
   "or the default). For editors; a host that holds numbers to 0 to 1 (GStreamer) uses "
   "strength.",
   ItemStrength),
  Bound("falloff pixels", F0R_PARAM_DOUBLE, ParameterKind::UnitInteger,
   "Distance of falloff in pixels, 1 to 32768; 0: not given.",
   ItemFalloff),
  Bound("sampling radius", F0R_PARAM_DOUBLE, ParameterKind::UnitInteger,
   "Sampling radius size (High quality), 1 to 10; 0: not given.",
   ItemSampling),
  Bound("size pixels", F0R_PARAM_DOUBLE, ParameterKind::UnitInteger,
   "Shadow size (Lighted, Shaded), 1 to 100; 0: not given.",
   ItemSize),
  Bound("power percent", F0R_PARAM_DOUBLE, ParameterKind::UnitReal,
   "Shading power (Lighted, Shaded), 0.1 to 100 %; 0: not given.",
   ItemPower),
  Bound("fade multiplier", F0R_PARAM_DOUBLE, ParameterKind::UnitReal,
   "Fade multiplier (Fade), 0.1 to 10; 0: not given.",
   ItemMultiplier),
  {"reference width", F0R_PARAM_DOUBLE, ParameterKind::ReferenceWidth,
   "Width in pixels of the frame the look was made for: Falloff, Size and Sampling are scaled "
   "by the frame's width over it, so that a proxy or a scaled preview looks as the full "
   "frame does. 0 (default): off, the pixel settings as given.",
   nullptr, nullptr, 0, 1 << 20},
};
// clang-format on

int32_t IntegerBoxValue(const ParameterInfo &info, double d) {
  // Clamping comes before rounding, so a fraction outside 0 to 1, even an infinite one, lands on
  // an end of the box and lround gets a number that fits. In a box of 1 to 100, 0.5 gives 1 + 0.5
  // × 99 = 50.5.
  const double value =
      Clamp(info.Minimum + d * (info.Maximum - info.Minimum), info.Minimum, info.Maximum);
  // lround takes halves away from zero, so that 50.5 becomes 51.
  return int32_t(std::lround(value));
}

// Unlike IntegerBoxValue it keeps the fraction: in a box of 0.1 to 10, 0.5 gives 0.1 + 0.5 × 9.9 =
// 5.05.
double RealBoxValue(const ParameterInfo &info, double d) {
  // The ends exactly, whatever the rounding of the product.
  if (d <= 0.0) return info.Minimum;
  // Infinities are settled by these two tests and never reach the product.
  if (d >= 1.0) return info.Maximum;
  // The clamp still matters for a fraction just inside an end, where rounding could carry the sum
  // past it.
  return Clamp(info.Minimum + d * (info.Maximum - info.Minimum), info.Minimum, info.Maximum);
}

// The way back from a setting to the host's fraction, for GetParameter. With 51 in a box of 1 to
// 100 it gives 50 / 99, about 0.505, and IntegerBoxValue turns that into 51 again, so a host that
// writes back what it read keeps the setting.
double BoxFraction(const ParameterInfo &info, double value) {
  // An empty range would divide by zero, and Clamp would let a NaN through to the host.
  if (!(info.Maximum > info.Minimum) || std::isnan(value)) return 0.0;
  // A setting outside its box shows as the nearer end: 120 in a box of 1 to 100 gives 119 / 99,
  // held to 1.
  return Clamp((value - info.Minimum) / (info.Maximum - info.Minimum), 0.0, 1.0);
}

// Reach stretches the fraction about the frame's middle, so 0.5 stays 0.5 whatever the reach. With
// reach 1 and a width of 1920, 0.25 becomes 0.25 × 3 - 1 = -0.25, which is pixel -480. A reach of
// zero or less changes nothing.
double LightPosition(double fraction, int32_t size, double reach) {
  // Without reach, exactly the product users of x and y have always had.
  if (reach > 0.0) fraction = fraction * (1.0 + 2.0 * reach) - reach;
  // Held to the light's own limits, not to the frame, and not rounded: 0.5 of a width of 1921 is
  // 960.5, while Render's centre for an unset x is 960.
  return Clamp(fraction * double(size), LightBoxMinimum, LightBoxMaximum);
}

// Takes the number in the panel's units, with no mapping from a fraction. Zero, which the
// parameter texts define as not given, would come out as the minimum here, so a caller has to sort
// it out first.
int32_t UnitIntegerValue(const ParameterInfo &info, double value) {
  // Clamped before rounding, so that a huge number cannot overflow the integer: 1e12 in a box of 1
  // to 32768 gives 32768.
  return int32_t(std::lround(Clamp(value, info.Minimum, info.Maximum)));
}

// As UnitIntegerValue but without rounding, and zero likewise becomes the minimum. GetParameter
// does not come through here: a host that set 250 reads 250 back, though a box of 0.1 to 100
// yields 100.
double UnitRealValue(const ParameterInfo &info, double value) {
  return Clamp(value, info.Minimum, info.Maximum);
}

} // namespace solvanefrei0r
