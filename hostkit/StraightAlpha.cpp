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
  for (size_t i = 0; i < count; ++i, rgba += 4, host += 4) {
    const uint32_t a = rgba[3];
    host[R] = Premultiply(rgba[0], a);
    host[G] = Premultiply(rgba[1], a);
    host[B] = Premultiply(rgba[2], a);
    host[A] = uint8_t(a);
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

namespace {

// Each pixel's byte k from position from[k] to position to[k], k = 0 to 3 in
// order.
void MoveChannels(const uint8_t *in, uint8_t *out, size_t count, const size_t (&from)[4],
                  const size_t (&to)[4]) {
  for (size_t i = 0; i < count; ++i, in += 4, out += 4)
    for (size_t k = 0; k < 4; ++k)
      out[to[k]] = in[from[k]];
}

} // namespace

void RgbaToHost(const uint8_t *rgba, uint8_t *host, size_t count, const ChannelOrder &order) {
  const size_t positions[4] = {size_t(order.Red), size_t(order.Green), size_t(order.Blue),
                               size_t(order.Alpha)};
  MoveChannels(rgba, host, count, {0, 1, 2, 3}, positions);
}

void HostToRgba(const uint8_t *host, uint8_t *rgba, size_t count, const ChannelOrder &order) {
  const size_t positions[4] = {size_t(order.Red), size_t(order.Green), size_t(order.Blue),
                               size_t(order.Alpha)};
  MoveChannels(host, rgba, count, positions, {0, 1, 2, 3});
}

} // namespace hostkit
