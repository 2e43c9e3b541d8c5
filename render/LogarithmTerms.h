// The constants of NaturalLog, shared with the fast pass's logarithm in
// lanes, which must give the same bits. No state.
#pragma once

namespace logterms {

// ln 2 split so that k * Ln2Hi is exact for every |k| < 2^11.
inline constexpr double Ln2Hi = 0x1.62e42fee00000p-1;
inline constexpr double Ln2Lo = 0x1.a39ef35793c76p-33;
inline constexpr double Two54 = 0x1.0p+54;
inline constexpr double Lg1 = 0x1.5555555555593p-1;
inline constexpr double Lg2 = 0x1.999999997fa04p-2;
inline constexpr double Lg3 = 0x1.2492494229359p-2;
inline constexpr double Lg4 = 0x1.c71c51d8e78afp-3;
inline constexpr double Lg5 = 0x1.7466496cb03dep-3;
inline constexpr double Lg6 = 0x1.39a09d078c69fp-3;
inline constexpr double Lg7 = 0x1.2f112df3e5244p-3;
inline constexpr double OneThird = 0x1.5555555555555p-2;

} // namespace logterms
