// Host images and the host's statement of a pixel's byte order. No state.
#include "hostkit/HostImage.h"

#include <cstdint>

namespace hostkit {

bool HostImage::ByteCount(int32_t width, int32_t height, size_t &bytes) {
  if (width < 0 || height < 0) return false;
  // Multiplying in 64 bits cannot wrap: even 2147483647 × 2147483647 × 4 stays just below 2^64, so
  // the limit test sees the true count.
  uint64_t count = uint64_t(width) * uint64_t(height) * 4;
  if (count > uint64_t(SIZE_MAX / 2)) return false;
  bytes = size_t(count);
  return true;
}

HostImage HostImage::Filled(int32_t width, int32_t height, uint32_t packed) {
  HostImage image;
  size_t bytes;
  if (!ByteCount(width, height, bytes)) return image;
  image.Width = width;
  image.Height = height;
  image.Pixels.resize(bytes);
  // The lowest byte of packed comes first in memory: 0x44332211 is stored as 11 22 33 44, whatever
  // the machine's own byte order.
  for (size_t i = 0; i < bytes; i += 4)
    for (int k = 0; k < 4; ++k)
      image.Pixels[i + k] = uint8_t(packed >> (8 * k));
  return image;
}

bool ChannelOrder::Parse(const std::string &text, ChannelOrder &out) {
  if (text.size() != 4) return false;
  int8_t position[4] = {-1, -1, -1, -1}; // R, G, B, A
  for (int8_t k = 0; k < 4; ++k) {
    int channel;
    switch (text[size_t(k)]) {
    case 'R':
    case 'r': channel = 0; break;
    case 'G':
    case 'g': channel = 1; break;
    case 'B':
    case 'b': channel = 2; break;
    case 'A':
    case 'a': channel = 3; break;
    default: return false;
    }
    // A repeated letter fails here. Four known letters without a repeat must be a permutation, so
    // no -1 is left after the loop, and out stays untouched on any failure.
    if (position[channel] >= 0) return false;
    position[channel] = k;
  }
  out.Red = position[0];
  out.Green = position[1];
  out.Blue = position[2];
  out.Alpha = position[3];
  return true;
}

std::string ChannelOrder::Text() const {
  // A byte position that no channel claims keeps its question mark.
  std::string text = "????";
  auto put = [&](int8_t k, char c) {
    if (k >= 0 && k < 4) text[size_t(k)] = c;
  };
  put(Red, 'R');
  put(Green, 'G');
  put(Blue, 'B');
  put(Alpha, 'A');
  return text;
}

} // namespace hostkit
