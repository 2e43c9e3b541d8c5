// The runs ahead, sixteen pixels at a time in SSE2 bytes. A walk from pixel
// i of a line reaches pixel i − 1, i or i + 1 of the next line, so its run is
// one more than the shortest of theirs. No state.
#include "render/fast/RunsAhead.h"

#include <emmintrin.h>

#include <cstring>

namespace {

__m128i Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
void Store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }

// One more than the least of next[i + k] for k from Low to High, at most
// `cap`, where `where` is set; 0 elsewhere.
template <int Low, int High> __m128i RunOf(const uint8_t *next, __m128i where, __m128i cap) {
  __m128i least = Load(next);
  if (Low < 0) least = _mm_min_epu8(least, Load(next - 1));
  if (High > 0) least = _mm_min_epu8(least, Load(next + 1));
  return _mm_and_si128(where, _mm_min_epu8(_mm_adds_epu8(least, _mm_set1_epi8(1)), cap));
}

uint8_t RunOf(const uint8_t *next, int32_t low, int32_t high, bool where, int32_t cap) {
  int32_t least = next[0];
  if (low < 0 && next[-1] < least) least = next[-1];
  if (high > 0 && next[1] < least) least = next[1];
  return static_cast<uint8_t>(where ? (least < cap ? least + 1 : cap) : 0);
}

// Sixteen pixels from i on whose walks move across by Low … High.
template <int Low, int High>
void RunsOfBlock(const uint8_t *alpha, const uint8_t *nextClear, const uint8_t *nextSolid,
                 uint8_t *clear, uint8_t *solid, uint8_t *runs, size_t i) {
  const __m128i clearCap = _mm_set1_epi8(LongestClearRun);
  const __m128i solidCap = _mm_set1_epi8(static_cast<char>(LongestSolidRun));
  const __m128i a = Load(alpha + i);
  const __m128i c =
      RunOf<Low, High>(nextClear + i, _mm_cmpeq_epi8(a, _mm_setzero_si128()), clearCap);
  const __m128i s = RunOf<Low, High>(nextSolid + i, _mm_cmpeq_epi8(a, _mm_set1_epi8(-1)), solidCap);
  Store(clear + i, c);
  Store(solid + i, s);
  if (runs != nullptr) Store(runs + i, _mm_sub_epi8(c, s));
}

} // namespace

size_t RunLineStride(size_t length) { return length + 2 * RunLinePadding; }

void ClearRunLine(uint8_t *block, size_t length) { std::memset(block, 0, RunLineStride(length)); }

void RunsAheadLine(const uint8_t *alpha, const uint8_t *nextClear, const uint8_t *nextSolid,
                   uint8_t *clear, uint8_t *solid, uint8_t *runs, size_t length,
                   AcrossMoves moves) {
  auto one = [&](size_t i) {
    const int32_t low = i < moves.RisingEnd ? 0 : -1, high = i >= moves.FallingFirst ? 0 : 1;
    clear[i] = RunOf(nextClear + i, low, high, alpha[i] == 0, LongestClearRun);
    solid[i] = RunOf(nextSolid + i, low, high, alpha[i] == 255, LongestSolidRun);
    if (runs != nullptr) runs[i] = static_cast<uint8_t>(clear[i] - solid[i]);
  };
  size_t i = 0;
  for (; i + 16 <= length; i += 16) {
    if (i + 16 <= moves.RisingEnd) {
      RunsOfBlock<0, 1>(alpha, nextClear, nextSolid, clear, solid, runs, i);
    } else if (i >= moves.FallingFirst) {
      RunsOfBlock<-1, 0>(alpha, nextClear, nextSolid, clear, solid, runs, i);
    } else if (i >= moves.RisingEnd && i + 16 <= moves.FallingFirst) {
      RunsOfBlock<-1, 1>(alpha, nextClear, nextSolid, clear, solid, runs, i);
    } else {
      for (size_t k = i; k < i + 16; ++k)
        one(k);
    }
  }
  for (; i < length; ++i)
    one(i);
}

void RunsAheadLines(const uint8_t *alpha, size_t length, size_t walkedFirst, size_t walkedEnd,
                    bool forward, size_t first, size_t end, AcrossMoves moves, uint8_t *scratch,
                    uint8_t *runs) {
  first = first > walkedFirst ? first : walkedFirst;
  end = end < walkedEnd ? end : walkedEnd;
  if (first >= end) return;
  const size_t stride = RunLineStride(length);
  for (size_t k = 0; k < 4; ++k)
    ClearRunLine(scratch + k * stride, length);
  uint8_t *clear[2] = {RunLinePixels(scratch), RunLinePixels(scratch + stride)};
  uint8_t *solid[2] = {RunLinePixels(scratch + 2 * stride), RunLinePixels(scratch + 3 * stride)};
  size_t slot = 0;
  auto scan = [&](size_t line) {
    uint8_t *out = line >= first && line < end ? runs + line * length : nullptr;
    RunsAheadLine(alpha + line * length, clear[slot ^ 1], solid[slot ^ 1], clear[slot], solid[slot],
                  out, length, moves);
    slot ^= 1;
  };
  // Against the walk's direction: a forward walk's runs from the far lines
  // down, a backward one's from the near lines up.
  const size_t beyond = static_cast<size_t>(LongestSolidRun);
  if (forward) {
    const size_t from = walkedEnd - end > beyond ? end + beyond : walkedEnd;
    for (size_t line = from; line-- > first;)
      scan(line);
  } else {
    for (size_t line = first - walkedFirst > beyond ? first - beyond : walkedFirst; line < end;
         ++line)
      scan(line);
  }
}
