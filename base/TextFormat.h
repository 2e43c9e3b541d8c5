// Locale-independent, bounded text formatting and number reading. Every
// number text the plug-in writes or reads goes through here, so that '.' is
// the decimal point whatever locale the host runs in and both targets give
// the same bytes. Owns no state; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// printf-style formatting of the conversions the plug-in uses: %d %i %u %x %c
// %s %f %lf %e %g and %%, with the flags '-', '0', '+', ' ', a width and a
// precision. Writes at most size bytes including the terminating zero, which
// it always writes when size > 0. Returns the number of characters written.
int32_t FormatText(char *out, size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Appends to a zero-terminated text held in a buffer of size bytes.
int32_t AppendText(char *out, size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Decimal integer conversion: optional leading blanks, an optional sign,
// digits. 0 when the text does not begin with a number; clamped to the 32-bit
// range when the number is larger.
int32_t ParseDecimalInteger(const char *text);

// One "%d" field of a scan: skips blanks, reads a decimal integer (clamped as
// above). Returns false, leaving *value alone, when no number starts there.
// *end (when not null) receives the position after the number.
bool ScanIntegerField(const char *text, int32_t *value, const char **end);

// One "%lf" field of a scan: skips blanks, reads a real as the C library's
// strtod does in the "C" locale. Returns false, leaving *value alone, when no
// real starts there.
bool ScanRealField(const char *text, double *value, const char **end);

// Letters A to Z match their lower-case forms; every other byte must be equal.
bool EqualIgnoringAsciiCase(const char *a, const char *b);

// Copies a zero-terminated text into a buffer of size bytes, cutting it when
// it does not fit; returns false when it was cut.
bool CopyText(char *out, size_t size, const char *text);
