// Reals in lanes, one pixel a lane, for the fast pass's pixel formula:
// Reals1 (plain doubles), Reals2 (SSE2) and, in a file built for AVX2,
// Reals4. Each lane gets exactly the IEEE operation a double would, so a
// formula written once gives the same bits at every width. No state.
// Everything here has internal linkage: each pixel path's file gets its own
// copy, compiled for its own instruction set.
#pragma once

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <cstring>

#include "render/Logarithm.h"

// The formula's steps are small functions of lanes held in registers:
// inlined always, or their values would pass through memory.
#define LANES_INLINE inline __attribute__((always_inline))

namespace {

// ---- One lane: plain doubles, the formula as the plain pass runs it. ----

struct Mask1 {
  bool m;
};

// Pixels and ramp entries are read as 32-bit words, byte k at bits 8k.
struct Reals1 {
  static constexpr int32_t Lanes = 1;
  using Mask = Mask1;
  using Ints = int32_t;    // 32-bit integers, one a lane
  using Pixels = uint32_t; // one packed pixel a lane
  double r;
  // Leaves r uninitialised, as the default constructors of the wider types do, so a lane must be
  // assigned before it is read.
  Reals1() = default;
  // Implicit on purpose of the formula's constants: a plain double mixes with lanes in an
  // expression, and at the wider widths the same conversion copies it to every lane.
  Reals1(double v) : r(v) {}
  // Lane k holds first + k, so one call gives the consecutive positions of a whole step; with a
  // single lane that is just first.
  static Reals1 Count(int32_t first) { return static_cast<double>(first); }
  static Reals1 Load(const double *in) { return in[0]; }
  static Reals1 OfInts(int32_t i) { return static_cast<double>(i); }
  // Copied with memcpy because the bytes need not be aligned for a 32-bit read.
  static Pixels LoadPixels(const uint8_t *bytes) {
    uint32_t p;
    std::memcpy(&p, bytes, 4);
    return p;
  }
  static void StorePixels(uint8_t *bytes, Pixels p) { std::memcpy(bytes, &p, 4); }
  // The index counts four-byte entries, not bytes, and is not range-checked: index 3 reads bytes
  // 12 to 15.
  static Pixels Gather(const uint8_t *entries, int32_t index) {
    return LoadPixels(entries + 4 * index);
  }
  // The shift is in bits, a multiple of 8 for a whole byte. With p = 0x80402010 and shift 8 the
  // result is 0x20, that is 32.0.
  static Reals1 ByteOf(Pixels p, int32_t shift) {
    return static_cast<double>((p >> shift) & 0xFFu);
  }
  static int32_t GatherBytes(const uint8_t *plane, int32_t index) { return plane[index]; }
  static Pixels SelectPixels(Mask1 m, Pixels yes, Pixels no) { return m.m ? yes : no; }
  static Pixels ReversedPixels(Pixels p) { return p; }
  static bool SamePixels(Pixels a, Pixels b) { return a == b; }
};

inline Reals1 operator+(Reals1 a, Reals1 b) { return a.r + b.r; }
inline Reals1 operator-(Reals1 a, Reals1 b) { return a.r - b.r; }
inline Reals1 operator*(Reals1 a, Reals1 b) { return a.r * b.r; }
inline Reals1 operator/(Reals1 a, Reals1 b) { return a.r / b.r; }
inline Mask1 operator<(Reals1 a, Reals1 b) { return {a.r < b.r}; }
inline Mask1 operator<=(Reals1 a, Reals1 b) { return {a.r <= b.r}; }
inline Mask1 operator>(Reals1 a, Reals1 b) { return {a.r > b.r}; }
inline Mask1 operator>=(Reals1 a, Reals1 b) { return {a.r >= b.r}; }
// True when either side is NaN, while the four ordered comparisons above are false then; the wider
// versions must keep both answers.
inline Mask1 operator!=(Reals1 a, Reals1 b) { return {a.r != b.r}; }
inline Mask1 operator&(Mask1 a, Mask1 b) { return {a.m && b.m}; }
inline Mask1 operator|(Mask1 a, Mask1 b) { return {a.m || b.m}; }
inline Mask1 IsNaN(Reals1 a) { return {a.r != a.r}; }
inline bool Any(Mask1 m) { return m.m; }
// Bit k stands for lane k, the same layout movemask gives the wider masks.
inline int32_t LaneBits(Mask1 m) { return m.m ? 1 : 0; }
// Both values are already computed when the choice is made, at every width. An operand may
// therefore hold an infinity or NaN in a lane that the mask does not take it from.
inline Reals1 Select(Mask1 m, Reals1 yes, Reals1 no) { return m.m ? yes : no; }
// b < a ? b : a and a < b ? b : a, the plain pass's own Min and Max.
inline Reals1 Min(Reals1 a, Reals1 b) { return b.r < a.r ? b : a; }
// When the comparison fails, a is returned, so operand order matters: Max(NaN, 1) is NaN but
// Max(1, NaN) is 1. Swapping the arguments at a call can change the result.
inline Reals1 Max(Reals1 a, Reals1 b) { return a.r < b.r ? b : a; }
inline Reals1 Abs(Reals1 a) { return __builtin_fabs(a.r); }
inline Reals1 Reversed(Reals1 a) { return a; }
inline void Store(double *out, Reals1 a) { out[0] = a.r; }
// Finite values within the 32-bit range only.
inline int32_t Truncate(Reals1 a) { return static_cast<int32_t>(a.r); }
inline int32_t Minimum(int32_t a, int32_t b) { return a < b ? a : b; }
inline Reals1 Logarithm(Reals1 x) { return NaturalLog(x.r); }

// A value already clamped to 0 … 255, truncated into its byte.
inline uint32_t PlaceByte(Reals1 value, int32_t shift) {
  // Goes through a signed integer to truncate as the vector conversion does, then to unsigned so
  // that a byte of 128 or more can be shifted by 24 without signed overflow. For 200.9 and shift
  // 16 it gives 200 << 16, or 0x00C80000.
  return static_cast<uint32_t>(static_cast<int32_t>(value.r)) << shift;
}

// ---- 32-bit integer lanes in an SSE2 register, for both vector widths. ----

struct Words {
  // Four 32-bit lanes. Reals4 uses all of them; Reals2 uses the lower two, and the upper two may
  // hold zeros, copies or leftovers, so no two-lane result may depend on them.
  __m128i w;
  Words() = default;
  Words(int32_t v) : w(_mm_set1_epi32(v)) {}
  // Explicit, so that a raw register does not turn into integer lanes unnoticed.
  explicit Words(__m128i v) : w(v) {}
};
inline Words operator+(Words a, Words b) { return Words(_mm_add_epi32(a.w, b.w)); }
inline Words operator-(Words a, Words b) { return Words(_mm_sub_epi32(a.w, b.w)); }
inline Words operator&(Words a, Words b) { return Words(_mm_and_si128(a.w, b.w)); }
inline Words operator|(Words a, Words b) { return Words(_mm_or_si128(a.w, b.w)); }
inline Words operator^(Words a, Words b) { return Words(_mm_xor_si128(a.w, b.w)); }
// Arithmetic shift: the sign bit is copied in, so -8 >> 1 is -4. BytesAt needs the logical shift
// instead.
inline Words operator>>(Words a, int32_t n) { return Words(_mm_srai_epi32(a.w, n)); }
// Signed comparison. Each lane becomes all ones or all zeros, a form that serves as an operand of
// & and |, and as input to MaskOf and WordBits.
inline Words operator>(Words a, Words b) { return Words(_mm_cmpgt_epi32(a.w, b.w)); }
inline Words operator<(Words a, Words b) { return Words(_mm_cmplt_epi32(a.w, b.w)); }
inline Words operator==(Words a, Words b) { return Words(_mm_cmpeq_epi32(a.w, b.w)); }
// Collects the top bit of each of the four lanes, which is the whole answer only for comparison
// results.
inline int32_t WordBits(Words m) { return _mm_movemask_ps(_mm_castsi128_ps(m.w)); }
inline Words Minimum(Words a, Words b) {
  // SSE2 has no signed 32-bit minimum instruction, so the comparison mask picks a where it is
  // smaller and b elsewhere.
  const __m128i aBelow = _mm_cmplt_epi32(a.w, b.w);
  return Words(_mm_or_si128(_mm_and_si128(aBelow, a.w), _mm_andnot_si128(aBelow, b.w)));
}

// Bytes of packed pixels (or ramp entries), lane by lane.
inline __m128i BytesAt(Words p, int32_t shift) {
  // The count travels in a register because the shift is a function argument, not an immediate.
  // Masking leaves 0 to 255, which the signed conversion to double in ByteOf keeps non-negative.
  return _mm_and_si128(_mm_srl_epi32(p.w, _mm_cvtsi32_si128(shift)), _mm_set1_epi32(0xFF));
}
// Nothing is masked here: each lane must already be within 0 to 255, or its extra bits land in
// neighbouring bytes once the channels are combined.
inline Words PlaceWords(__m128i bytes, int32_t shift) {
  return Words(_mm_sll_epi32(bytes, _mm_cvtsi32_si128(shift)));
}

// ---- Two lanes: SSE2, on both targets. ----

struct Mask2 {
  // Each 64-bit lane is all ones or all zeros; Select and SelectPixels combine bits with it and
  // would mix the two values under any other pattern.
  __m128d m;
};
struct Reals2 {
  static constexpr int32_t Lanes = 2;
  using Mask = Mask2;
  using Ints = Words;   // lanes 0 and 1
  using Pixels = Words; // lanes 0 and 1
  __m128d r;
  Reals2() = default;
  Reals2(double v) : r(_mm_set1_pd(v)) {}
  explicit Reals2(__m128d v) : r(v) {}
  static Reals2 Count(int32_t first) {
    // _mm_set_pd lists the high lane first, so lane 0 gets 0.0 added: Count(10) is 10, 11. The sum
    // is made in doubles, so it is exact and cannot overflow near the 32-bit limit.
    return Reals2(_mm_add_pd(_mm_set1_pd(first), _mm_set_pd(1.0, 0.0)));
  }
  static Reals2 Load(const double *in) { return Reals2(_mm_loadu_pd(in)); }
  static Reals2 OfInts(Words i) { return Reals2(_mm_cvtepi32_pd(i.w)); }
  static Pixels LoadPixels(const uint8_t *bytes) {
    // Reads exactly eight bytes, two pixels, and zeroes the upper two lanes; a full 16-byte load
    // would run past the pair.
    return Words(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(bytes)));
  }
  static void StorePixels(uint8_t *bytes, Pixels p) {
    // Writes only the low eight bytes, so the pixels after the pair stay untouched.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(bytes), p.w);
  }
  static Pixels Gather(const uint8_t *entries, Words index) {
    // SSE2 has no gather instruction, so the indices are spilled and looked up one by one. Only
    // i[0] and i[1] are used, as the upper lanes need not be valid indices.
    int32_t i[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(i), index.w);
    return Words(_mm_set_epi32(0, 0, static_cast<int32_t>(Reals1::Gather(entries, i[1])),
                               static_cast<int32_t>(Reals1::Gather(entries, i[0]))));
  }
  static Reals2 ByteOf(Pixels p, int32_t shift) {
    return Reals2(_mm_cvtepi32_pd(BytesAt(p, shift)));
  }
  static Words GatherBytes(const uint8_t *plane, Words index) {
    int32_t i[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(i), index.w);
    // Reads just the two bytes asked for, so this width needs no padding after the plane.
    return Words(_mm_set_epi32(0, 0, plane[i[1]], plane[i[0]]));
  }
  // The high and low 32-bit halves of each lane's bits, and back.
  static Words HighWords(Reals2 a) {
    // As 32-bit words the register holds low 0, high 0, low 1, high 1. Picking words 1 and 3 puts
    // the high halves in lanes 0 and 1, with copies above them.
    return Words(_mm_shuffle_epi32(_mm_castpd_si128(a.r), _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static Words LowWords(Reals2 a) {
    return Words(_mm_shuffle_epi32(_mm_castpd_si128(a.r), _MM_SHUFFLE(2, 0, 2, 0)));
  }
  static Reals2 FromWords(Words low, Words high) {
    // Interleaves to low 0, high 0, low 1, high 1, which undoes LowWords and HighWords.
    return Reals2(_mm_castsi128_pd(_mm_unpacklo_epi32(low.w, high.w)));
  }
  // Doubles each 32-bit mask lane to fill the 64 bits of a double's lane; the input must be a
  // comparison result.
  static Mask MaskOf(Words m) { return {_mm_castsi128_pd(_mm_unpacklo_epi32(m.w, m.w))}; }
  static Pixels SelectPixels(Mask m, Pixels yes, Pixels no) {
    // Narrows the mask from 64-bit to 32-bit lanes by taking one half of each; both halves are
    // equal.
    const __m128i lanes = _mm_shuffle_epi32(_mm_castpd_si128(m.m), _MM_SHUFFLE(2, 0, 2, 0));
    return Words(_mm_or_si128(_mm_and_si128(lanes, yes.w), _mm_andnot_si128(lanes, no.w)));
  }
  static Pixels ReversedPixels(Pixels p) {
    return Words(_mm_shuffle_epi32(p.w, _MM_SHUFFLE(3, 2, 0, 1)));
  }
  static bool SamePixels(Pixels a, Pixels b) {
    // The low eight mask bits cover the two pixels in use; the upper lanes may differ without
    // meaning anything.
    return (_mm_movemask_epi8(_mm_cmpeq_epi32(a.w, b.w)) & 0xFF) == 0xFF;
  }
  // Drops the bits of the two lanes that carry no pixel.
  static int32_t LaneBitsOf(Words m) { return WordBits(m) & 3; }
};

inline Reals2 operator+(Reals2 a, Reals2 b) { return Reals2(_mm_add_pd(a.r, b.r)); }
inline Reals2 operator-(Reals2 a, Reals2 b) { return Reals2(_mm_sub_pd(a.r, b.r)); }
inline Reals2 operator*(Reals2 a, Reals2 b) { return Reals2(_mm_mul_pd(a.r, b.r)); }
inline Reals2 operator/(Reals2 a, Reals2 b) { return Reals2(_mm_div_pd(a.r, b.r)); }
inline Mask2 operator<(Reals2 a, Reals2 b) { return {_mm_cmplt_pd(a.r, b.r)}; }
inline Mask2 operator<=(Reals2 a, Reals2 b) { return {_mm_cmple_pd(a.r, b.r)}; }
inline Mask2 operator>(Reals2 a, Reals2 b) { return {_mm_cmpgt_pd(a.r, b.r)}; }
inline Mask2 operator>=(Reals2 a, Reals2 b) { return {_mm_cmpge_pd(a.r, b.r)}; }
inline Mask2 operator!=(Reals2 a, Reals2 b) { return {_mm_cmpneq_pd(a.r, b.r)}; }
inline Mask2 operator&(Mask2 a, Mask2 b) { return {_mm_and_pd(a.m, b.m)}; }
inline Mask2 operator|(Mask2 a, Mask2 b) { return {_mm_or_pd(a.m, b.m)}; }
inline Mask2 IsNaN(Reals2 a) { return {_mm_cmpunord_pd(a.r, a.r)}; }
inline int32_t LaneBits(Mask2 m) { return _mm_movemask_pd(m.m); }
inline bool Any(Mask2 m) { return LaneBits(m) != 0; }
inline Reals2 Select(Mask2 m, Reals2 yes, Reals2 no) {
  return Reals2(_mm_or_pd(_mm_and_pd(m.m, yes.r), _mm_andnot_pd(m.m, no.r)));
}
// minpd(b, a) is b < a ? b : a, and maxpd(b, a) is b > a ? b : a, NaN and
// signed zeros included: the plain pass's Min(a, b) and Max(a, b).
inline Reals2 Min(Reals2 a, Reals2 b) { return Reals2(_mm_min_pd(b.r, a.r)); }
inline Reals2 Max(Reals2 a, Reals2 b) { return Reals2(_mm_max_pd(b.r, a.r)); }
// -0.0 has only the sign bit set, so the and-not clears the sign and leaves the other bits alone,
// for NaN as well.
inline Reals2 Abs(Reals2 a) { return Reals2(_mm_andnot_pd(_mm_set1_pd(-0.0), a.r)); }
inline Reals2 Reversed(Reals2 a) { return Reals2(_mm_shuffle_pd(a.r, a.r, 1)); }
inline void Store(double *out, Reals2 a) { _mm_storeu_pd(out, a.r); }
// Fills lanes 0 and 1 and zeroes the rest. A NaN or out-of-range lane becomes 0x80000000.
inline Words Truncate(Reals2 a) { return Words(_mm_cvttpd_epi32(a.r)); }
inline Words PlaceByte(Reals2 value, int32_t shift) {
  return PlaceWords(_mm_cvttpd_epi32(value.r), shift);
}

// ---- Four lanes: AVX2, only in the file built for it. ----

#if defined(__AVX2__)
struct Mask4 {
  __m256d m;
};
struct Reals4 {
  static constexpr int32_t Lanes = 4;
  using Mask = Mask4;
  using Ints = Words;
  using Pixels = Words;
  __m256d r;
  Reals4() = default;
  Reals4(double v) : r(_mm256_set1_pd(v)) {}
  explicit Reals4(__m256d v) : r(v) {}
  static Reals4 Count(int32_t first) {
    return Reals4(_mm256_add_pd(_mm256_set1_pd(first), _mm256_set_pd(3.0, 2.0, 1.0, 0.0)));
  }
  static Reals4 Load(const double *in) { return Reals4(_mm256_loadu_pd(in)); }
  static Reals4 OfInts(Words i) { return Reals4(_mm256_cvtepi32_pd(i.w)); }
  static Pixels LoadPixels(const uint8_t *bytes) {
    return Words(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes)));
  }
  static void StorePixels(uint8_t *bytes, Pixels p) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes), p.w);
  }
  static Pixels Gather(const uint8_t *entries, Words index) {
    // Scale 4 makes the index count whole entries, as in the scalar Gather.
    return Words(_mm_i32gather_epi32(reinterpret_cast<const int *>(entries), index.w, 4));
  }
  static Reals4 ByteOf(Pixels p, int32_t shift) {
    return Reals4(_mm256_cvtepi32_pd(BytesAt(p, shift)));
  }
  // Four bytes read at each index (the planes have padding after them).
  static Words GatherBytes(const uint8_t *plane, Words index) {
    // Scale 1 makes the index a byte offset, and each lane reads bytes index to index + 3. The
    // wanted byte is the lowest, kept by the mask below; for the plane's last byte, three bytes
    // beyond it are read.
    const __m128i words = _mm_i32gather_epi32(reinterpret_cast<const int *>(plane), index.w, 1);
    return Words(_mm_and_si128(words, _mm_set1_epi32(0xFF)));
  }
  static Words HighWords(Reals4 a) {
    // This permute can cross the 128-bit halves, which the in-lane shuffles cannot. The indices
    // repeat because only the lower four results survive the cast.
    const __m256i odd = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
    return Words(
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(a.r), odd)));
  }
  static Words LowWords(Reals4 a) {
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return Words(
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(a.r), even)));
  }
  static Reals4 FromWords(Words low, Words high) {
    // The low unpack builds lanes 0 and 1 and the high unpack lanes 2 and 3; _mm256_set_m128i
    // takes the upper half first.
    return Reals4(_mm256_castsi256_pd(
        _mm256_set_m128i(_mm_unpackhi_epi32(low.w, high.w), _mm_unpacklo_epi32(low.w, high.w))));
  }
  // Sign extension turns 0xFFFFFFFF into 64 one bits and leaves zero as zero.
  static Mask MaskOf(Words m) { return {_mm256_castsi256_pd(_mm256_cvtepi32_epi64(m.w))}; }
  static Pixels SelectPixels(Mask m, Pixels yes, Pixels no) {
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m128i lanes =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(m.m), even));
    // Takes yes where the mask byte's top bit is set, hence no comes first in the argument list.
    return Words(_mm_blendv_epi8(no.w, yes.w, lanes));
  }
  static Pixels ReversedPixels(Pixels p) {
    return Words(_mm_shuffle_epi32(p.w, _MM_SHUFFLE(0, 1, 2, 3)));
  }
  static bool SamePixels(Pixels a, Pixels b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a.w, b.w)) == 0xFFFF;
  }
  static int32_t LaneBitsOf(Words m) { return WordBits(m); }
};

inline Reals4 operator+(Reals4 a, Reals4 b) { return Reals4(_mm256_add_pd(a.r, b.r)); }
inline Reals4 operator-(Reals4 a, Reals4 b) { return Reals4(_mm256_sub_pd(a.r, b.r)); }
// Kept as a separate multiplication: fusing it with a following addition would round once instead
// of twice and break bit equality with the other widths.
inline Reals4 operator*(Reals4 a, Reals4 b) { return Reals4(_mm256_mul_pd(a.r, b.r)); }
inline Reals4 operator/(Reals4 a, Reals4 b) { return Reals4(_mm256_div_pd(a.r, b.r)); }
inline Mask4 operator<(Reals4 a, Reals4 b) { return {_mm256_cmp_pd(a.r, b.r, _CMP_LT_OQ)}; }
inline Mask4 operator<=(Reals4 a, Reals4 b) { return {_mm256_cmp_pd(a.r, b.r, _CMP_LE_OQ)}; }
inline Mask4 operator>(Reals4 a, Reals4 b) { return {_mm256_cmp_pd(a.r, b.r, _CMP_GT_OQ)}; }
inline Mask4 operator>=(Reals4 a, Reals4 b) { return {_mm256_cmp_pd(a.r, b.r, _CMP_GE_OQ)}; }
// The unordered predicate makes NaN compare unequal, as in the scalar operator; the ordered one
// would answer false.
inline Mask4 operator!=(Reals4 a, Reals4 b) { return {_mm256_cmp_pd(a.r, b.r, _CMP_NEQ_UQ)}; }
inline Mask4 operator&(Mask4 a, Mask4 b) { return {_mm256_and_pd(a.m, b.m)}; }
inline Mask4 operator|(Mask4 a, Mask4 b) { return {_mm256_or_pd(a.m, b.m)}; }
inline Mask4 IsNaN(Reals4 a) { return {_mm256_cmp_pd(a.r, a.r, _CMP_UNORD_Q)}; }
inline int32_t LaneBits(Mask4 m) { return _mm256_movemask_pd(m.m); }
inline bool Any(Mask4 m) { return LaneBits(m) != 0; }
inline Reals4 Select(Mask4 m, Reals4 yes, Reals4 no) {
  // Looks only at each lane's sign bit, which is enough for all-ones or all-zeros masks.
  return Reals4(_mm256_blendv_pd(no.r, yes.r, m.m));
}
// Operands are swapped as in the two-lane version, because the instruction returns its second
// operand for NaN and for equal zeros.
inline Reals4 Min(Reals4 a, Reals4 b) { return Reals4(_mm256_min_pd(b.r, a.r)); }
inline Reals4 Max(Reals4 a, Reals4 b) { return Reals4(_mm256_max_pd(b.r, a.r)); }
inline Reals4 Abs(Reals4 a) { return Reals4(_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.r)); }
// 0x1B is 00 01 10 11 in binary, read from the lowest pair: lane 0 takes lane 3, lane 1 takes 2,
// lane 2 takes 1 and lane 3 takes 0.
inline Reals4 Reversed(Reals4 a) { return Reals4(_mm256_permute4x64_pd(a.r, 0x1B)); }
inline void Store(double *out, Reals4 a) { _mm256_storeu_pd(out, a.r); }
inline Words Truncate(Reals4 a) { return Words(_mm256_cvttpd_epi32(a.r)); }
inline Words PlaceByte(Reals4 value, int32_t shift) {
  return PlaceWords(_mm256_cvttpd_epi32(value.r), shift);
}
#endif

} // namespace
