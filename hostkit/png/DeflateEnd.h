// Where a raw deflate stream's final block begins and where it ends, to the
// bit: what joining streams compressed apart into one needs (each one's
// final block made not final, its end brought to a byte). Found by walking
// every block's codes without making their output. No state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hostkit {

struct DeflateEnd {
  size_t FinalBlockBit; // the final block's first header bit, the one that says it is final
  size_t EndBit;        // the first bit after that block
};

// Bits count from the first byte's lowest, as deflate packs them. False when
// data does not hold a whole stream: a code set over-full, a symbol or a
// stored length out of range, or the data running out before the final block
// ends.
bool FindDeflateEnd(const uint8_t *data, size_t size, DeflateEnd &end);

} // namespace hostkit
