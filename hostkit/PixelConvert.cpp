// Pixel conversion between the PNG side and the host side; see the header
// for the roundings. The mode is chosen once, outside the loops; each pixel
// depends on itself alone, so stripes of pixels convert apart. No state.
#include "hostkit/PixelConvert.h"

#include "hostkit/png/Stripes.h"

namespace hostkit {
namespace {

// Stripes start on a multiple of this many pixels, so that each runs whole
// SIMD blocks but its last.
constexpr size_t StripeGrain = 1024;

} // namespace

void PngToHost(const RgbaImage &image, const hostkit::ChannelOrder &order, AlphaMode mode,
               hostkit::HostImage &host, int32_t stripes) {
  host.Width = image.Width;
  host.Height = image.Height;
  host.Pixels.resize(image.Pixels.size());
  const uint8_t *from = image.Pixels.data();
  uint8_t *to = host.Pixels.data();
  ForEachStripe(image.Pixels.size() / 4, stripes, StripeGrain, [&](size_t begin, size_t end) {
    if (mode == AlphaMode::Straight)
      hostkit::StraightToHost(from + begin * 4, to + begin * 4, end - begin, order);
    else
      hostkit::RgbaToHost(from + begin * 4, to + begin * 4, end - begin, order);
  });
}

void HostToPng(const hostkit::HostImage &host, const hostkit::ChannelOrder &order, AlphaMode mode,
               const RgbaImage *original, RgbaImage &image, int32_t stripes) {
  image.Width = host.Width;
  image.Height = host.Height;
  image.Pixels.resize(host.Pixels.size());
  const bool sameSize = original != nullptr && original->Pixels.size() == host.Pixels.size();
  const uint8_t *from = host.Pixels.data(), *kept = sameSize ? original->Pixels.data() : nullptr;
  uint8_t *to = image.Pixels.data();
  ForEachStripe(host.Pixels.size() / 4, stripes, StripeGrain, [&](size_t begin, size_t end) {
    if (mode == AlphaMode::Straight)
      hostkit::HostToStraight(from + begin * 4, kept != nullptr ? kept + begin * 4 : nullptr,
                              to + begin * 4, end - begin, order);
    else
      hostkit::HostToRgba(from + begin * 4, to + begin * 4, end - begin, order);
  });
}

} // namespace hostkit
