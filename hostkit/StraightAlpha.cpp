// Straight-alpha conversion of whole pixel runs; see the header for the
// roundings. Runs of four pixels go through the SIMD blocks
// (StraightAlphaBlocks.h), the rest pixel by pixel here, with the order's
// byte positions read once, outside the loops.
#include "hostkit/StraightAlpha.h"
#include "hostkit/StraightAlphaBlocks.h"

namespace hostkit {

void StraightToHost(const uint8_t *rgba, uint8_t *host, size_t count, const ChannelOrder &order) {
  const size_t done = StraightToHostBlocks(rgba, host, count, order);
  rgba += 4 * done;
  host += 4 * done;
  count -= done;
  const size_t R = size_t(order.Red), G = size_t(order.Green), B = size_t(order.Blue),
               A = size_t(order.Alpha);
  const uint8_t *p = rgba;
  uint8_t *q = host;
  for (size_t i = 0; i < count; ++i, p += 4, q += 4) {
    const uint32_t a = p[3];
    q[R] = Premultiply(p[0], a);
    q[G] = Premultiply(p[1], a);
    q[B] = Premultiply(p[2], a);
    q[A] = uint8_t(a);
  }
}

void HostToStraight(const uint8_t *host, const uint8_t *original, uint8_t *rgba, size_t count,
                    const ChannelOrder &order) {
  const size_t done = HostToStraightBlocks(host, original, rgba, count, order);
  host += 4 * done;
  if (original != nullptr) original += 4 * done;
  rgba += 4 * done;
  count -= done;
  const size_t R = size_t(order.Red), G = size_t(order.Green), B = size_t(order.Blue),
               A = size_t(order.Alpha);
  const uint8_t *p = host;
  uint8_t *q = rgba;
  for (size_t i = 0; i < count; ++i, p += 4, q += 4) {
    const uint32_t a = p[A];
    if (original != nullptr) {
      // Premultiplying loses colour that alpha hides; a pixel the light did
      // not touch gets it back from the image it came from.
      const uint8_t *o = original + 4 * i;
      if (a == o[3] && p[R] == Premultiply(o[0], a) && p[G] == Premultiply(o[1], a) &&
          p[B] == Premultiply(o[2], a)) {
        if (q != o) {
          q[0] = o[0];
          q[1] = o[1];
          q[2] = o[2];
          q[3] = o[3];
        }
        continue;
      }
    }
    q[0] = Unpremultiply(p[R], a);
    q[1] = Unpremultiply(p[G], a);
    q[2] = Unpremultiply(p[B], a);
    q[3] = uint8_t(a);
  }
}

void RgbaToHost(const uint8_t *rgba, uint8_t *host, size_t count, const ChannelOrder &order) {
  const size_t R = size_t(order.Red), G = size_t(order.Green), B = size_t(order.Blue),
               A = size_t(order.Alpha);
  const uint8_t *p = rgba;
  uint8_t *q = host;
  for (size_t i = 0; i < count; ++i, p += 4, q += 4) {
    q[R] = p[0];
    q[G] = p[1];
    q[B] = p[2];
    q[A] = p[3];
  }
}

void HostToRgba(const uint8_t *host, uint8_t *rgba, size_t count, const ChannelOrder &order) {
  const size_t R = size_t(order.Red), G = size_t(order.Green), B = size_t(order.Blue),
               A = size_t(order.Alpha);
  const uint8_t *p = host;
  uint8_t *q = rgba;
  for (size_t i = 0; i < count; ++i, p += 4, q += 4) {
    q[0] = p[R];
    q[1] = p[G];
    q[2] = p[B];
    q[3] = p[A];
  }
}

} // namespace hostkit
