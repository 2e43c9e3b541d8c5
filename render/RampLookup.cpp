// The light's colour at a ramp position: a linear blend of the two ramp
// entries around it, scaled. Owns no state.
#include "render/RampLookup.h"

#include <cmath>

#include "render/RealConversion.h"

void LookupRamp(const uint8_t *ramp, double position, double scale, uint8_t out[4]) {
  double e = position * 255.0;
  if (e > 255.0 || e != e) e = 255.0;
  if (e < 0.0) e = 0.0;
  const int32_t i = static_cast<int32_t>(std::floor(e));

  if (i > 254) {
    const uint8_t *top = ramp + 255 * 4;
    for (int32_t k = 0; k < 4; ++k)
      out[k] = LowByteOfTruncated(scale * top[k]);
    return;
  }

  const double t = e - i;
  const uint8_t *lower = ramp + i * 4;
  const uint8_t *upper = lower + 4;
  for (int32_t k = 0; k < 4; ++k) {
    const double value = (1.0 - t) * lower[k] + t * upper[k];
    out[k] = LowByteOfTruncated(scale * value);
  }
}
