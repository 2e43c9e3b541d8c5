// The SIMD side of the straight-alpha conversion (StraightAlpha.h): runs of
// four pixels at a time in SSE2, with the very roundings of the scalar
// formulas. Each answers how many pixels it converted from the start (a
// multiple of four, 0 where SSE2 is not built in or the order is not a
// permutation); the caller converts the rest one by one. No state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostkit/HostSession.h"

namespace hostkit {

size_t StraightToHostBlocks(const uint8_t *rgba, uint8_t *host, size_t count,
                            const ChannelOrder &order);
size_t HostToStraightBlocks(const uint8_t *host, const uint8_t *original, uint8_t *rgba,
                            size_t count, const ChannelOrder &order);

} // namespace hostkit
