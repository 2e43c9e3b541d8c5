// Pixel conversion between the PNG side and the host side; see the header
// for the roundings. The mode is chosen once, outside the loops. No state.
#include "tools/PixelConvert.h"

namespace solvanetool {

void PngToHost(const RgbaImage &image, const standin::ChannelOrder &order, AlphaMode mode,
               standin::HostImage &host) {
  host.Width = image.Width;
  host.Height = image.Height;
  host.Pixels.resize(image.Pixels.size());
  const size_t count = image.Pixels.size() / 4;
  const uint8_t *p = image.Pixels.data();
  uint8_t *q = host.Pixels.data();
  const size_t R = size_t(order.Red), G = size_t(order.Green), B = size_t(order.Blue),
               A = size_t(order.Alpha);
  if (mode == AlphaMode::Straight) {
    for (size_t i = 0; i < count; ++i, p += 4, q += 4) {
      const uint32_t a = p[3];
      q[R] = Premultiply(p[0], a);
      q[G] = Premultiply(p[1], a);
      q[B] = Premultiply(p[2], a);
      q[A] = uint8_t(a);
    }
  } else {
    for (size_t i = 0; i < count; ++i, p += 4, q += 4) {
      q[R] = p[0];
      q[G] = p[1];
      q[B] = p[2];
      q[A] = p[3];
    }
  }
}

void HostToPng(const standin::HostImage &host, const standin::ChannelOrder &order, AlphaMode mode,
               RgbaImage &image) {
  image.Width = host.Width;
  image.Height = host.Height;
  image.Pixels.resize(host.Pixels.size());
  const size_t count = host.Pixels.size() / 4;
  const uint8_t *p = host.Pixels.data();
  uint8_t *q = image.Pixels.data();
  const size_t R = size_t(order.Red), G = size_t(order.Green), B = size_t(order.Blue),
               A = size_t(order.Alpha);
  if (mode == AlphaMode::Straight) {
    for (size_t i = 0; i < count; ++i, p += 4, q += 4) {
      const uint32_t a = p[A];
      q[0] = Unpremultiply(p[R], a);
      q[1] = Unpremultiply(p[G], a);
      q[2] = Unpremultiply(p[B], a);
      q[3] = uint8_t(a);
    }
  } else {
    for (size_t i = 0; i < count; ++i, p += 4, q += 4) {
      q[0] = p[R];
      q[1] = p[G];
      q[2] = p[B];
      q[3] = p[A];
    }
  }
}

} // namespace solvanetool
