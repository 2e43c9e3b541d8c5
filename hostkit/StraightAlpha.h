// Straight-alpha RGBA pixels (as PNG files and video hosts hold them) to and
// from the host's premultiplied pixels in the channel order the host states.
// Shared by every host that feeds the plug-in straight-alpha images, so that
// all of them give the same bytes. No state.
//
// Roundings:
//   premultiply     c' = (c * a + 127) / 255
//   un-premultiply  c  = min(255, (c' * 255 + a / 2) / a), and 0 where a = 0
// Opaque pixels pass both ways unchanged, and a pixel the render left as it
// was premultiplied comes back as the original straight pixel, colour under
// alpha 0 included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostkit/HostSession.h"

namespace hostkit {

inline uint8_t Premultiply(uint32_t c, uint32_t a) { return uint8_t((c * a + 127) / 255); }
inline uint8_t Unpremultiply(uint32_t c, uint32_t a) {
  if (a == 0) return 0;
  const uint32_t v = (c * 255 + a / 2) / a;
  return uint8_t(v > 255 ? 255 : v);
}

// rgba: count straight pixels, bytes R, G, B, A. host: count pixels in order.
void StraightToHost(const uint8_t *rgba, uint8_t *host, size_t count, const ChannelOrder &order);

// host: count premultiplied pixels in order; original: the straight pixels
// they were made from by StraightToHost, or null when there are none. rgba
// may be original itself.
void HostToStraight(const uint8_t *host, const uint8_t *original, uint8_t *rgba, size_t count,
                    const ChannelOrder &order);

// The same channels reordered both ways, without premultiplication.
void RgbaToHost(const uint8_t *rgba, uint8_t *host, size_t count, const ChannelOrder &order);
void HostToRgba(const uint8_t *host, uint8_t *rgba, size_t count, const ChannelOrder &order);

} // namespace hostkit
