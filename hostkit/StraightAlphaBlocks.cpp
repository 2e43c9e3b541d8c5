// Straight-alpha conversion four pixels at a time in SSE2 (both targets build
// with it). Each pixel's bytes are widened to 16-bit lanes, where
//   premultiply     (c * a + 127) / 255  is  (t + (t >> 8)) >> 8, t = c * a + 128
//   un-premultiply  min(255, (c' * 255 + a / 2) / a)  is  (min(c', a) * 255 + a / 2) / a
// (a c' at or above a gives 255 either way), the division done in single
// precision: numerator and divisor are exact, IEEE division rounds correctly,
// and a quotient below 256 that is not a whole number lies at least 1/255
// from one, far beyond the rounding, so truncating it gives the integer
// quotient. The channel order is a lane shuffle whose immediate is a template
// argument: one instance per permutation of RGBA, chosen once per call.
#include "hostkit/StraightAlphaBlocks.h"

#include <array>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hostkit {

#if defined(__SSE2__)
namespace {

// The shuffle immediate that puts lane order[k] of a pixel into lane k.
constexpr int ShuffleOf(int l0, int l1, int l2, int l3) { return l0 | l1 << 2 | l2 << 4 | l3 << 6; }

constexpr std::array<int, 24> Permutations = [] {
  std::array<int, 24> all{};
  size_t n = 0;
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      for (int c = 0; c < 4; ++c)
        for (int d = 0; d < 4; ++d)
          if (a != b && a != c && a != d && b != c && b != d && c != d)
            all[n++] = ShuffleOf(a, b, c, d);
  return all;
}();

template <int Shuffle> __m128i ShufflePixels(__m128i x) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, Shuffle), Shuffle);
}

// Lanes 3 and 7: the alpha of two RGBA pixels widened to 16 bits.
__m128i AlphaLanes() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }

__m128i BroadcastAlpha(__m128i rgba16) { return ShufflePixels<ShuffleOf(3, 3, 3, 3)>(rgba16); }

// Two RGBA pixels in 16-bit lanes, premultiplied; alpha kept.
__m128i Premultiply16(__m128i rgba16) {
  const __m128i a = BroadcastAlpha(rgba16);
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(rgba16, a), _mm_set1_epi16(128));
  const __m128i p = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  return _mm_or_si128(_mm_andnot_si128(AlphaLanes(), p), _mm_and_si128(AlphaLanes(), rgba16));
}

// Four 32-bit numerators over four divisors, the integer quotients.
__m128i Quotients(__m128i n32, __m128i d32) {
  return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(n32), _mm_cvtepi32_ps(d32)));
}

// Two premultiplied RGBA pixels in 16-bit lanes, divided out; alpha kept.
__m128i Unpremultiply16(__m128i rgba16) {
  const __m128i a = BroadcastAlpha(rgba16);
  const __m128i c = _mm_min_epi16(rgba16, a);
  const __m128i n = _mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(255)), _mm_srli_epi16(a, 1));
  const __m128i d = _mm_max_epi16(a, _mm_set1_epi16(1)); // alpha 0: 0 / 1
  const __m128i zero = _mm_setzero_si128();
  const __m128i q =
      _mm_packs_epi32(Quotients(_mm_unpacklo_epi16(n, zero), _mm_unpacklo_epi16(d, zero)),
                      Quotients(_mm_unpackhi_epi16(n, zero), _mm_unpackhi_epi16(d, zero)));
  return _mm_or_si128(_mm_andnot_si128(AlphaLanes(), q), _mm_and_si128(AlphaLanes(), rgba16));
}

// Straight RGBA to the host's order (Shuffle picks each host byte's channel).
template <int Shuffle> size_t StraightToHostRun(const uint8_t *rgba, uint8_t *host, size_t count) {
  const __m128i zero = _mm_setzero_si128();
  const size_t blocks = count / 4;
  for (size_t i = 0; i < blocks; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rgba + 16 * i));
    const __m128i low = ShufflePixels<Shuffle>(Premultiply16(_mm_unpacklo_epi8(v, zero)));
    const __m128i high = ShufflePixels<Shuffle>(Premultiply16(_mm_unpackhi_epi8(v, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(host + 16 * i), _mm_packus_epi16(low, high));
  }
  return blocks * 4;
}

// The host's pixels back to straight RGBA (Shuffle picks each RGBA byte's
// host byte); where the original is given, a pixel equal to the original's
// premultiplied form is the original again.
template <int Shuffle>
size_t HostToStraightRun(const uint8_t *host, const uint8_t *original, uint8_t *rgba,
                         size_t count) {
  constexpr int AlphaByte = (Shuffle >> 6) & 3;
  constexpr int AlphaBits = 0x1111 << AlphaByte;
  const __m128i zero = _mm_setzero_si128();
  const size_t blocks = count / 4;
  for (size_t i = 0; i < blocks; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(host + 16 * i));
    const __m128i low = ShufflePixels<Shuffle>(_mm_unpacklo_epi8(v, zero));
    const __m128i high = ShufflePixels<Shuffle>(_mm_unpackhi_epi8(v, zero));
    const __m128i premultiplied = _mm_packus_epi16(low, high);
    // Opaque pixels are their own straight form, clear ones all zero; only
    // a block with alpha in between needs the divisions.
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(-1))) & AlphaBits;
    const int clear = _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) & AlphaBits;
    __m128i straight = premultiplied;
    if (clear == AlphaBits)
      straight = zero;
    else if (opaque != AlphaBits)
      straight = _mm_packus_epi16(Unpremultiply16(low), Unpremultiply16(high));
    if (original != nullptr) {
      const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i *>(original + 16 * i));
      const __m128i untouched = _mm_cmpeq_epi32(
          premultiplied, _mm_packus_epi16(Premultiply16(_mm_unpacklo_epi8(o, zero)),
                                          Premultiply16(_mm_unpackhi_epi8(o, zero))));
      straight = _mm_or_si128(_mm_and_si128(untouched, o), _mm_andnot_si128(untouched, straight));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(rgba + 16 * i), straight);
  }
  return blocks * 4;
}

// The index in Permutations of the shuffle that gives lane from[k] to lane k,
// or -1 when from is not a permutation.
int PermutationIndex(int f0, int f1, int f2, int f3) {
  if (f0 < 0 || f1 < 0 || f2 < 0 || f3 < 0 || f0 > 3 || f1 > 3 || f2 > 3 || f3 > 3) return -1;
  const int shuffle = ShuffleOf(f0, f1, f2, f3);
  for (size_t i = 0; i < Permutations.size(); ++i)
    if (Permutations[i] == shuffle) return int(i);
  return -1;
}

using ToHostRun = size_t (*)(const uint8_t *, uint8_t *, size_t);
using ToStraightRun = size_t (*)(const uint8_t *, const uint8_t *, uint8_t *, size_t);

template <size_t... I> constexpr std::array<ToHostRun, 24> ToHostRuns(std::index_sequence<I...>) {
  return {&StraightToHostRun<Permutations[I]>...};
}
template <size_t... I>
constexpr std::array<ToStraightRun, 24> ToStraightRuns(std::index_sequence<I...>) {
  return {&HostToStraightRun<Permutations[I]>...};
}

} // namespace

size_t StraightToHostBlocks(const uint8_t *rgba, uint8_t *host, size_t count,
                            const ChannelOrder &order) {
  // Host byte j holds the channel whose position in the order is j.
  int from[4] = {-1, -1, -1, -1};
  const int8_t position[4] = {order.Red, order.Green, order.Blue, order.Alpha};
  for (int channel = 0; channel < 4; ++channel)
    if (position[channel] >= 0 && position[channel] < 4) from[position[channel]] = channel;
  const int index = PermutationIndex(from[0], from[1], from[2], from[3]);
  if (index < 0) return 0;
  static constexpr std::array<ToHostRun, 24> runs = ToHostRuns(std::make_index_sequence<24>());
  return runs[size_t(index)](rgba, host, count);
}

size_t HostToStraightBlocks(const uint8_t *host, const uint8_t *original, uint8_t *rgba,
                            size_t count, const ChannelOrder &order) {
  const int index = PermutationIndex(order.Red, order.Green, order.Blue, order.Alpha);
  if (index < 0) return 0;
  static constexpr std::array<ToStraightRun, 24> runs =
      ToStraightRuns(std::make_index_sequence<24>());
  return runs[size_t(index)](host, original, rgba, count);
}

#else

size_t StraightToHostBlocks(const uint8_t *, uint8_t *, size_t, const ChannelOrder &) { return 0; }
size_t HostToStraightBlocks(const uint8_t *, const uint8_t *, uint8_t *, size_t,
                            const ChannelOrder &) {
  return 0;
}

#endif

} // namespace hostkit
