// NaturalLog in lanes, for the ramp positions of the fast pass: the same
// reduction, polynomial and rounding steps, lane by lane, so every lane gets
// NaturalLog's bits. Only for finite x >= 1 (d² + 1). No state.
#pragma once

#include "render/LogarithmTerms.h"
#include "render/fast/PixelLanes.h"

namespace {

// x = 2^k × (1 + f), 1 + f in [√2/2, √2), ln x = k ln 2 + ln(1 + f). The two
// rare cases, a significand within 2^-20 of 1 and k = 0 (x below √2), take
// NaturalLog's other formulas: those lanes are handed to it one by one.
template <class R> LANES_INLINE R Logarithm(R x) {
  using namespace logterms;
  const Words high = R::HighWords(x);
  const Words hx = high & 0x000FFFFF;
  const Words i = (hx + 0x95F64) & 0x100000;
  const Words k = ((high >> 20) - 1023) + (i >> 20);
  const R f = R::FromWords(R::LowWords(x), hx | (i ^ 0x3FF00000)) - 1.0;
  const R dk = R::OfInts(k);

  const R s = f / (2.0 + f);
  const R z = s * s;
  const R w = z * z;
  const R t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  const R t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  const R Rt = t2 + t1;

  // Significands near the ends of the reduced range are rare: their formula
  // is computed only for blocks that hold one.
  R result = dk * Ln2Hi - ((s * (f - Rt) - dk * Ln2Lo) - f);
  const Words nearEnds = ((hx - 0x6147A) | (0x6B851 - hx)) > 0;
  if (R::LaneBitsOf(nearEnds) != 0) {
    const R hfsq = 0.5 * f * f;
    const R nearEndsValue = dk * Ln2Hi - ((hfsq - (s * (hfsq + Rt) + dk * Ln2Lo)) - f);
    result = Select(R::MaskOf(nearEnds), nearEndsValue, result);
  }

  const Words otherFormula = (((hx + 2) & 0x000FFFFF) < 3) | (k == 0);
  const int32_t others = R::LaneBitsOf(otherFormula);
  if (others != 0) {
    double in[R::Lanes], out[R::Lanes];
    Store(in, x);
    Store(out, result);
    for (int32_t lane = 0; lane < R::Lanes; ++lane)
      if (others & (1 << lane)) out[lane] = NaturalLog(in[lane]);
    result = R::Load(out);
  }
  return result;
}

} // namespace
