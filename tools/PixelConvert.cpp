// Pixel conversion between the PNG side and the host side; see the header
// for the roundings. The mode is chosen once, outside the loops. No state.
#include "tools/PixelConvert.h"

#include "tools/Bands.h"

namespace solvanetool {

void PngToHost(const RgbaImage &image, const standin::ChannelOrder &order, AlphaMode mode,
               standin::HostImage &host, int32_t bands) {
  host.Width = image.Width;
  host.Height = image.Height;
  host.Pixels.resize(image.Pixels.size());
  const uint8_t *from = image.Pixels.data();
  uint8_t *to = host.Pixels.data();
  InBands(image.Pixels.size() / 4, bands, 4, [&](size_t begin, size_t end) {
    if (mode == AlphaMode::Straight)
      standin::StraightToHost(from + 4 * begin, to + 4 * begin, end - begin, order);
    else
      standin::RgbaToHost(from + 4 * begin, to + 4 * begin, end - begin, order);
  });
}

void HostToPng(const standin::HostImage &host, const standin::ChannelOrder &order, AlphaMode mode,
               const RgbaImage *original, RgbaImage &image, int32_t bands) {
  image.Width = host.Width;
  image.Height = host.Height;
  image.Pixels.resize(host.Pixels.size());
  const bool sameSize = original != nullptr && original->Pixels.size() == host.Pixels.size();
  const uint8_t *from = host.Pixels.data(), *kept = sameSize ? original->Pixels.data() : nullptr;
  uint8_t *to = image.Pixels.data();
  InBands(host.Pixels.size() / 4, bands, 4, [&](size_t begin, size_t end) {
    if (mode == AlphaMode::Straight)
      standin::HostToStraight(from + 4 * begin, kept != nullptr ? kept + 4 * begin : nullptr,
                              to + 4 * begin, end - begin, order);
    else
      standin::HostToRgba(from + 4 * begin, to + 4 * begin, end - begin, order);
  });
}

} // namespace solvanetool
