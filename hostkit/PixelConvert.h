// Between the PNG side's straight RGBA and the host's pixels: the channel
// order the host states and, for --alpha straight, premultiplication on the
// way in and its inverse on the way out. No state.
//
// Roundings (the README states them too):
//   premultiply     c' = (c * a + 127) / 255
//   un-premultiply  c  = min(255, (c' * 255 + a / 2) / a), and 0 where a = 0
// Opaque pixels pass both ways unchanged.
#pragma once

#include "hostkit/HostSession.h"
#include "hostkit/StraightAlpha.h"
#include "hostkit/png/PngImage.h"

namespace hostkit {

enum class AlphaMode { Straight, Premultiplied };

using hostkit::Unpremultiply;

// Fills host (resized to the image) from a PNG image. stripes: how many
// threads share the work (ForEachStripe); the bytes are the same for any.
void PngToHost(const RgbaImage &image, const hostkit::ChannelOrder &order, AlphaMode mode,
               hostkit::HostImage &host, int32_t stripes = 1);
// Fills image (resized to the host image) from the host's pixels. original:
// the image PngToHost was given for them, or null; with it, straight-alpha
// pixels the render left as they were come back byte for byte.
void HostToPng(const hostkit::HostImage &host, const hostkit::ChannelOrder &order, AlphaMode mode,
               const RgbaImage *original, RgbaImage &image, int32_t stripes = 1);

} // namespace hostkit
