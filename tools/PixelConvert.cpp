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
  if (mode == AlphaMode::Straight)
    standin::StraightToHost(image.Pixels.data(), host.Pixels.data(), count, order);
  else
    standin::RgbaToHost(image.Pixels.data(), host.Pixels.data(), count, order);
}

void HostToPng(const standin::HostImage &host, const standin::ChannelOrder &order, AlphaMode mode,
               const RgbaImage *original, RgbaImage &image) {
  image.Width = host.Width;
  image.Height = host.Height;
  image.Pixels.resize(host.Pixels.size());
  const size_t count = host.Pixels.size() / 4;
  const bool sameSize = original != nullptr && original->Pixels.size() == host.Pixels.size();
  if (mode == AlphaMode::Straight)
    standin::HostToStraight(host.Pixels.data(), sameSize ? original->Pixels.data() : nullptr,
                            image.Pixels.data(), count, order);
  else
    standin::HostToRgba(host.Pixels.data(), image.Pixels.data(), count, order);
}

} // namespace solvanetool
