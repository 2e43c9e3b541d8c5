// Bounded, locale-free printf-style formatting and number scanning. Reals go
// through std::to_chars / std::from_chars, which are exact and never look at
// the process locale, so both targets give the same bytes. Owns no state.
#include "base/TextFormat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

// ---- output -----------------------------------------------------------------

// A bounded writer: keeps the first size - 1 characters and always leaves room
// for the terminating zero.
struct Output {
  // Start of the area being written. AppendText points it at the end of the existing text, so
  // Count covers the new characters alone.
  char *Out;
  size_t Room;  // characters that may still be written, the zero excluded
  size_t Count; // characters written
};

// Characters beyond the room are dropped silently and not counted. Totals built from Count are
// therefore what was stored, unlike snprintf, which reports the full length the text would have
// had.
void Put(Output &o, char c) {
  if (o.Room == 0) return;
  o.Out[o.Count++] = c;
  --o.Room;
}

void PutRepeated(Output &o, char c, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    Put(o, c);
}

void PutText(Output &o, const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    Put(o, text[i]);
}

// Flags, width and precision of one conversion.
struct Conversion {
  bool Left = false;
  bool Zero = false;
  bool Plus = false;
  bool Space = false;
  bool Alternate = false;
  // Never negative: a negative '*' width sets Left and is stored as its absolute value. 0 means no
  // padding.
  int32_t Width = 0;
  int32_t Precision = -1; // -1 when none was given
};

// Puts sign + digits padded to the width. zeroAllowed: the '0' flag applies.
void PutPadded(Output &o, const Conversion &conv, const char *sign, const char *body, size_t length,
               bool zeroAllowed) {
  size_t signLength = std::strlen(sign);
  // Computed in 64 bits with a sign, so a text longer than the width gives a negative number, set
  // to 0 below, instead of wrapping to a huge one. The width pads but never cuts.
  int64_t padding = static_cast<int64_t>(conv.Width) - static_cast<int64_t>(signLength + length);
  if (padding < 0) padding = 0;
  int32_t pad = static_cast<int32_t>(padding);
  // Tested before Zero, so '-' overrides '0' when both are given, as in printf.
  if (conv.Left) {
    PutText(o, sign, signLength);
    PutText(o, body, length);
    PutRepeated(o, ' ', pad);
  } else if (conv.Zero && zeroAllowed) {
    // Zeros go between sign and digits: -42 with "%05d" has sign "-", body "42" and a padding of
    // 2, giving "-0042". Blanks go outside the sign instead.
    PutText(o, sign, signLength);
    PutRepeated(o, '0', pad);
    PutText(o, body, length);
  } else {
    PutRepeated(o, ' ', pad);
    PutText(o, sign, signLength);
    PutText(o, body, length);
  }
}

// ---- integers ---------------------------------------------------------------

void PutInteger(Output &o, const Conversion &conv, bool negative, unsigned long long magnitude,
                int base, bool upper, bool isSigned) {
  // Ample for a 64-bit value, which takes at most 20 digits in base 10 and 16 in base 16.
  char digits[72];
  size_t length = 0;
  // printf: precision 0 with the value 0 prints no digit at all.
  if (!(magnitude == 0 && conv.Precision == 0)) {
    // to_chars writes lower-case letters and no terminating zero, so the length comes from the
    // returned pointer and upper case is a separate step.
    auto result = std::to_chars(digits, digits + sizeof digits, magnitude, base);
    length = static_cast<size_t>(result.ptr - digits);
    if (upper)
      for (size_t i = 0; i < length; ++i)
        if (digits[i] >= 'a' && digits[i] <= 'f') digits[i] = static_cast<char>(digits[i] - 32);
  }
  char body[600];
  size_t bodyLength = 0;
  // The cap keeps body within its 600 bytes: the zeros only fill up to the precision, so at most
  // 512 characters, or the digits alone, are stored.
  int32_t precision = conv.Precision > 512 ? 512 : conv.Precision;
  // A precision is a minimum digit count: 42 with "%.5d" needs 3 zeros and becomes "00042".
  // Without a precision the difference is negative and the loop does not run.
  for (int64_t z = static_cast<int64_t>(precision) - static_cast<int64_t>(length); z > 0; --z)
    body[bodyLength++] = '0';
  std::memcpy(body + bodyLength, digits, length);
  bodyLength += length;
  const char *sign = "";
  if (isSigned) {
    if (negative)
      sign = "-";
    else if (conv.Plus)
      sign = "+";
    else if (conv.Space)
      sign = " ";
  } else if (conv.Alternate && base == 16 && magnitude != 0) {
    // As in printf, '#' adds no prefix to the value 0, which stays "0".
    sign = upper ? "0X" : "0x";
  }
  // A given precision switches the '0' flag off for integers, so "%08.3d" of 42 is padded with
  // blanks to "     042".
  PutPadded(o, conv, sign, body, bodyLength, conv.Precision < 0);
}

// ---- reals ------------------------------------------------------------------

// The most digits to_chars is asked for: beyond it every digit of a double's
// exact expansion is zero, so the rest is padded with zeros.
constexpr int32_t MaxRealPrecision = 1100;

void PutReal(Output &o, const Conversion &conv, double value, char conversion) {
  bool upper = conversion == 'F' || conversion == 'E' || conversion == 'G';
  // signbit also sees the minus of -0.0, which a comparison with 0 would miss. The digits are then
  // made from the absolute value, so the sign can stand ahead of any zero padding.
  bool negative = std::signbit(value);
  const char *sign = negative ? "-" : conv.Plus ? "+" : conv.Space ? " " : "";
  double magnitude = std::fabs(value);

  if (!std::isfinite(magnitude)) {
    const char *text = std::isnan(magnitude) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    // Infinity and NaN are padded with blanks even under the '0' flag, since zeros before a word
    // would make no sense.
    PutPadded(o, conv, sign, text, 3, false);
    return;
  }

  int32_t precision = conv.Precision < 0 ? 6 : conv.Precision;
  int32_t asked = precision > MaxRealPrecision ? MaxRealPrecision : precision;
  // The longest fixed text is 309 digits before the point, the point itself and 1100 digits after
  // it, 1410 characters, so this size leaves a margin.
  char body[1600];
  char *end = body;
  // Setting bit 0x20 turns the ASCII letters F, E and G into f, e and g, so each style is tested
  // once.
  char lower = static_cast<char>(conversion | 0x20);
  if (lower == 'f') {
    end = std::to_chars(body, body + sizeof body, magnitude, std::chars_format::fixed, asked).ptr;
    // With no decimals to_chars writes no point; '#' asks for one all the same, so 3 with "%#.0f"
    // becomes "3.".
    if (asked == 0 && conv.Alternate) *end++ = '.';
  } else if (lower == 'e') {
    end = std::to_chars(body, body + sizeof body, magnitude, std::chars_format::scientific, asked)
              .ptr;
  } else {
    // %g: precision 0 counts as 1; trailing zeros go unless '#' is given.
    int32_t significant = asked == 0 ? 1 : asked;
    if (conv.Alternate) {
      // Keep the trailing zeros: choose the style by hand, as printf does.
      int32_t exponent = 0;
      if (magnitude != 0) {
        char probe[64];
        auto r = std::to_chars(probe, probe + sizeof probe, magnitude,
                               std::chars_format::scientific, significant - 1);
        const char *e = static_cast<const char *>(std::memchr(probe, 'e', r.ptr - probe));
        std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent);
      }
      // The rule of %g: scientific style when the exponent is below -4 or reaches the number of
      // significant digits. 100000 with "%#.5g" has exponent 5, which is not below 5, and so
      // becomes "1.0000e+05".
      if (exponent < -4 || exponent >= significant)
        end = std::to_chars(body, body + sizeof body, magnitude, std::chars_format::scientific,
                            significant - 1)
                  .ptr;
      else
        end = std::to_chars(body, body + sizeof body, magnitude, std::chars_format::fixed,
                            significant - 1 - exponent)
                  .ptr;
      // With one significant digit no point has been written yet. '#' needs one: "3" becomes "3."
      // and "1e+10" becomes "1.e+10".
      if (!std::memchr(body, '.', static_cast<size_t>(end - body))) {
        char *e = static_cast<char *>(std::memchr(body, 'e', static_cast<size_t>(end - body)));
        if (e == nullptr)
          *end++ = '.';
        else {
          // Shifts the exponent one place right to make room for the point. The two ranges
          // overlap, so memmove is required rather than memcpy.
          std::memmove(e + 1, e, static_cast<size_t>(end - e));
          *e = '.';
          ++end;
        }
      }
    } else {
      end = std::to_chars(body, body + sizeof body, magnitude, std::chars_format::general,
                          significant)
                .ptr;
    }
  }
  size_t length = static_cast<size_t>(end - body);
  // Only the exponent letter can occur here, as infinity and NaN have already returned.
  if (upper)
    for (size_t i = 0; i < length; ++i)
      if (body[i] == 'e') body[i] = 'E';

  // Digits past what to_chars was asked for are zeros of the exact expansion.
  int32_t extra = (lower == 'f' || lower == 'e') ? precision - asked : 0;
  // These zeros belong in front of the exponent and may be too many for body, so the number is put
  // out in pieces rather than through PutPadded. "%.1200f" asks for 1100 decimals and adds 100
  // zeros here.
  if (extra > 0) {
    char *e = static_cast<char *>(std::memchr(body, upper ? 'E' : 'e', length));
    // Splits body at the exponent letter. In fixed style there is none, so head is the whole text
    // and the tail is empty.
    size_t head = e != nullptr ? static_cast<size_t>(e - body) : length;
    size_t tailLength = length - head;
    int64_t padding = static_cast<int64_t>(conv.Width) -
                      static_cast<int64_t>(std::strlen(sign) + length + static_cast<size_t>(extra));
    int32_t pad = padding > 0 ? static_cast<int32_t>(padding) : 0;
    // Padding is written at just one of three places: blanks first, zeros after the sign, or
    // blanks at the very end, with the same priority of '-' over '0' as in PutPadded.
    if (!conv.Left && !conv.Zero) PutRepeated(o, ' ', pad);
    PutText(o, sign, std::strlen(sign));
    if (!conv.Left && conv.Zero) PutRepeated(o, '0', pad);
    PutText(o, body, head);
    PutRepeated(o, '0', extra);
    PutText(o, body + head, tailLength);
    if (conv.Left) PutRepeated(o, ' ', pad);
    return;
  }
  PutPadded(o, conv, sign, body, length, true);
}

// ---- the format loop --------------------------------------------------------

int32_t ReadNumber(const char *&p) {
  // 64 bits, because a value just below INT32_MAX may still be multiplied by ten once before it
  // stops growing.
  int64_t n = 0;
  while (*p >= '0' && *p <= '9') {
    // Digits past the limit are still consumed, so the format goes on behind the whole number.
    // Without any digit the result is 0, which makes "%.f" mean precision 0.
    if (n < INT32_MAX) n = n * 10 + (*p - '0');
    ++p;
  }
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Arguments are taken from args strictly in the order of the conversions, '*' values before the
// value they format. Their types must match the format, since nothing here can check them.
size_t FormatInto(Output &o, const char *format, va_list args) {
  for (const char *p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      Put(o, *p);
      continue;
    }
    // Remembered so that an unknown conversion can be copied out from its '%' onwards.
    const char *start = p++;
    Conversion conv;
    // Flags may come in any order and repeat. A '0' is taken here as a flag, so "%05d" reaches the
    // width with only "5" left.
    for (;; ++p) {
      if (*p == '-')
        conv.Left = true;
      else if (*p == '0')
        conv.Zero = true;
      else if (*p == '+')
        conv.Plus = true;
      else if (*p == ' ')
        conv.Space = true;
      else if (*p == '#')
        conv.Alternate = true;
      else
        break;
    }
    if (*p == '*') {
      int32_t width = va_arg(args, int);
      if (width < 0) {
        conv.Left = true;
        // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow; the
        // largest width stands in.
        width = width == INT32_MIN ? INT32_MAX : -width;
      }
      conv.Width = width;
      ++p;
    } else {
      conv.Width = ReadNumber(p);
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        int32_t precision = va_arg(args, int);
        // A negative '*' precision counts as none given, so the default of the conversion applies.
        conv.Precision = precision < 0 ? -1 : precision;
        ++p;
      } else {
        conv.Precision = ReadNumber(p);
      }
    }
    int longs = 0;
    bool sizeWidth = false;
    // 'h' is accepted without effect: short and char arguments arrive promoted to int and are
    // printed as that int.
    for (;; ++p) {
      if (*p == 'l')
        ++longs;
      else if (*p == 'h') {
      } else if (*p == 'z')
        sizeWidth = true;
      else
        break;
    }
    switch (*p) {
    case 'd':
    case 'i': {
      long long v = sizeWidth    ? static_cast<long long>(va_arg(args, ptrdiff_t))
                    : longs >= 2 ? va_arg(args, long long)
                    : longs == 1 ? static_cast<long long>(va_arg(args, long))
                                 : static_cast<long long>(va_arg(args, int));
      // Negating in unsigned arithmetic also works for the lowest long long, whose positive value
      // does not fit the signed type.
      unsigned long long magnitude =
          v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
      PutInteger(o, conv, v < 0, magnitude, 10, false, true);
      break;
    }
    case 'u':
    case 'x':
    case 'X': {
      unsigned long long v = sizeWidth    ? static_cast<unsigned long long>(va_arg(args, size_t))
                             : longs >= 2 ? va_arg(args, unsigned long long)
                             : longs == 1
                                 ? static_cast<unsigned long long>(va_arg(args, unsigned long))
                                 : static_cast<unsigned long long>(va_arg(args, unsigned));
      // Passing isSigned as false makes the '+' and ' ' flags have no effect on unsigned
      // conversions.
      PutInteger(o, conv, false, v, *p == 'u' ? 10 : 16, *p == 'X', false);
      break;
    }
    case 'c': {
      char c = static_cast<char>(va_arg(args, int));
      PutPadded(o, conv, "", &c, 1, false);
      break;
    }
    case 's': {
      const char *text = va_arg(args, const char *);
      if (text == nullptr) text = "(null)";
      size_t length = 0;
      while (text[length] != '\0' &&
             (conv.Precision < 0 || length < static_cast<size_t>(conv.Precision)))
        ++length;
      PutPadded(o, conv, "", text, length, false);
      break;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': PutReal(o, conv, va_arg(args, double), *p); break;
    case '%': Put(o, '%'); break;
    default:
      // Not a conversion this formatter knows: keep the text as it stands.
      for (const char *q = start; q <= p && *q != '\0'; ++q)
        Put(o, *q);
      // The format ended inside a conversion and p stands on its terminating zero. Going on would
      // let the loop step past it.
      if (*p == '\0') return o.Count;
      break;
    }
  }
  return o.Count;
}

// ---- scanning ---------------------------------------------------------------

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char *SkipBlanks(const char *p) {
  while (IsBlank(*p))
    ++p;
  return p;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Reads [sign] digits at p; false when no digit follows the sign.
bool ReadClampedInteger(const char *p, int32_t *value, const char **end) {
  bool negative = false;
  // The comparison yields true for '-' only; p moves past either sign.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!IsDigit(*p)) return false;
  int64_t magnitude = 0;
  while (IsDigit(*p)) {
    // Past 2^31 the value is clamped anyway; stop growing so nothing overflows.
    if (magnitude <= static_cast<int64_t>(INT32_MAX) + 1) magnitude = magnitude * 10 + (*p - '0');
    ++p;
  }
  // Negating is harmless here, because the magnitude stopped growing far below the 64-bit limit.
  // "99999999999" therefore ends as INT32_MAX and "-99999999999" as INT32_MIN.
  int64_t v = negative ? -magnitude : magnitude;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  *value = static_cast<int32_t>(v);
  // Points just behind the last digit, even when the value was clamped. On failure neither the
  // value nor the end is touched.
  if (end != nullptr) *end = p;
  return true;
}

// from_chars reports a number out of range without giving a value; strtod
// gives infinity for an overflow and zero for an underflow. Tells which one a
// well-formed decimal or hex text of [begin, end) is, from where its first
// nonzero digit stands.
bool IsOverflow(const char *begin, const char *end, bool hex) {
  int64_t position = 0; // power of the base of the first nonzero digit
  bool seenNonzero = false, afterPoint = false;
  int64_t integerDigits = 0, leadingFractionZeros = 0;
  const char *p = begin;
  for (; p < end; ++p) {
    char c = *p;
    if (c == '.') {
      afterPoint = true;
      continue;
    }
    // In hex, 'e' is a digit, so only 'p' can begin the exponent there; in decimal 'e' stops this
    // loop.
    if (!(hex ? IsHexDigit(c) : IsDigit(c))) break;
    if (!afterPoint) {
      if (seenNonzero || c != '0') ++integerDigits;
    } else if (!seenNonzero && c == '0') {
      ++leadingFractionZeros;
    }
    if (c != '0') seenNonzero = true;
  }
  // "1e400" has one integer digit, so position 0, and with the exponent gives 400: overflow.
  // "0.001e-400" has two leading zeros after the point, so position -3, and gives -403: underflow.
  position = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
  int64_t exponent = 0;
  if (p < end && (*p == (hex ? 'p' : 'e') || *p == (hex ? 'P' : 'E'))) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    while (p < end && IsDigit(*p)) {
      // The cap keeps the exponent from overflowing; a number this large already decides the sign
      // of the sum for texts of ordinary length.
      if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (negative) exponent = -exponent;
  }
  // In hex, each digit is four binary places and the exponent is binary.
  int64_t magnitude = hex ? position * 4 + exponent : position + exponent;
  // The sign is enough: the text is already known to be out of range, so it is either far above 1
  // or far below it.
  return magnitude > 0;
}

} // namespace

int32_t FormatText(char *out, size_t size, const char *format, ...) {
  if (out == nullptr || size == 0) return 0;
  // One byte is set aside for the zero, so the count never exceeds size - 1 and the write of the
  // terminator stays inside the buffer.
  Output o{out, size - 1, 0};
  va_list args;
  va_start(args, format);
  // A null format gives an empty text. The output is written while the arguments are being read,
  // so out must not also be one of the texts to format.
  size_t count = format != nullptr ? FormatInto(o, format, args) : 0;
  va_end(args);
  out[count] = '\0';
  return static_cast<int32_t>(count);
}

int32_t AppendText(char *out, size_t size, const char *format, ...) {
  if (out == nullptr || size == 0) return 0;
  size_t used = 0;
  // The search stops at size - 1. A buffer with no zero before that leaves no room: nothing is
  // appended, and the last byte is set to zero.
  while (used < size - 1 && out[used] != '\0')
    ++used;
  Output o{out + used, size - 1 - used, 0};
  va_list args;
  va_start(args, format);
  size_t count = format != nullptr ? FormatInto(o, format, args) : 0;
  va_end(args);
  out[used + count] = '\0';
  // Counts the added characters alone, not the whole text.
  return static_cast<int32_t>(count);
}

int32_t ParseDecimalInteger(const char *text) {
  int32_t value = 0;
  // A failed read leaves value at 0, so "abc", null and "0" all give 0; ScanIntegerField tells
  // them apart. Text after the digits is ignored: "  -12abc" gives -12.
  if (text != nullptr) ReadClampedInteger(SkipBlanks(text), &value, nullptr);
  return value;
}

bool ScanIntegerField(const char *text, int32_t *value, const char **end) {
  if (text == nullptr || value == nullptr) return false;
  return ReadClampedInteger(SkipBlanks(text), value, end);
}

bool ScanRealField(const char *text, double *value, const char **end) {
  if (text == nullptr || value == nullptr) return false;
  const char *p = SkipBlanks(text);
  bool negative = false;
  // The sign is handled here because from_chars accepts no '+' and would not recognise a "0x" that
  // follows a sign.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // from_chars takes its own '-'; a second sign is no number for strtod.
  if (*p == '+' || *p == '-') return false;
  const char *last = p + std::strlen(p);
  double v = 0;
  std::from_chars_result r{};
  // The prefix counts only when a hex digit follows, directly or after a point. Otherwise "0x" is
  // read as the decimal 0, and end is left at the 'x'.
  bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
             (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3])));
  // from_chars in hex style expects no "0x", so the prefix is stepped over.
  const char *digits = hex ? p + 2 : p;
  r = std::from_chars(digits, last, v, hex ? std::chars_format::hex : std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return false;
  // An out-of-range number still counts as read: r.ptr stands behind its whole text, and the sign
  // is applied to the infinity or zero afterwards.
  if (r.ec == std::errc::result_out_of_range) v = IsOverflow(digits, r.ptr, hex) ? HUGE_VAL : 0.0;
  *value = negative ? -v : v;
  if (end != nullptr) *end = r.ptr;
  return true;
}

bool EqualIgnoringAsciiCase(const char *a, const char *b) {
  // Two null pointers are equal; null and an empty text are not.
  if (a == nullptr || b == nullptr) return a == b;
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    // Both bytes are equal at this point, so a zero means both texts ended together.
    if (x == 0) return true;
  }
}

bool CopyText(char *out, size_t size, const char *text) {
  // With nowhere to write, the copy counts as complete only if there was nothing to copy.
  if (out == nullptr || size == 0) return text == nullptr || *text == '\0';
  if (text == nullptr) text = "";
  size_t i = 0;
  for (; i < size - 1 && text[i] != '\0'; ++i)
    out[i] = text[i];
  out[i] = '\0';
  // False tells the caller the text was cut. With size 4, "abc" fits and gives true, while "abcd"
  // leaves "abc" and stops at the 'd', giving false.
  return text[i] == '\0';
}
