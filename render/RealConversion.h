// Real-to-integer conversions of the renderer: truncation toward zero that is
// defined for every real, NaN and infinities included. Owns no state.
// A value beyond the 32-bit range saturates, and NaN becomes the lowest
// integer, so a position that cannot be a pixel always lands outside the image.
#pragma once

#include <cstdint>

// Truncates toward zero; exact for every value inside the 32-bit range.
inline int32_t TruncateToInt32(double v) {
  if (!(v > -2147483649.0)) return INT32_MIN; // also NaN
  if (!(v < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Truncates toward zero; exact for every value inside the 64-bit range.
inline int64_t TruncateToInt64(double v) {
  if (!(v > -9223372036854775808.0)) return INT64_MIN; // also NaN
  if (!(v < 9223372036854775808.0)) return INT64_MAX;
  return static_cast<int64_t>(v);
}

// The low 8 bits of the value truncated toward zero.
inline uint8_t LowByteOfTruncated(double v) {
  return static_cast<uint8_t>(static_cast<uint64_t>(TruncateToInt64(v)) & 0xFFu);
}

// A channel value as it is written into a pixel: clamped to 0 … 255, then
// truncated; NaN is written as 0.
inline uint8_t ChannelByte(double v) {
  if (v < 0.0) return 0;
  if (v > 255.0) return 255;
  if (v != v) return 0;
  return static_cast<uint8_t>(v);
}
