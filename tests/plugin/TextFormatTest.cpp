// The locale-free formatter and scanners against the C library's own
// snprintf and strtod in the "C" locale, over tables and many generated
// values; and that a comma-decimal process locale changes nothing.
#include "base/TextFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the formatter and the number scanners by running them beside snprintf and strtod on the
// same input and comparing texts, values and end positions. The C library works by the
// process-wide locale, so this fixture sets it to "C" before a test and again afterwards, which
// also undoes a switch made by the test. SampleReals feeds both formatting and scanning tests, and
// ExpectScanLikeStrtod holds the comparison the scanning tests share. Where the answer must not
// depend on the C library, the tests compare with literals.
struct CLocale : ::testing::Test {
  void SetUp() override { std::setlocale(LC_ALL, "C"); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Doubles of every kind: ties, tiny and huge, denormals, specials, and
// random bit patterns spread over the whole exponent range.
std::vector<double> SampleReals() {
  // 0.5, 1.5, 2.5 and 0.125 are exact in binary, so they are true ties and go to the even digit:
  // %.0f gives 0, 2 and 2, and %.2f gives 0.12. 0.015 and 9.995 only look like ties; the stored
  // double lies a little to one side, and that side decides.
  std::vector<double> values = {0.0,
                                -0.0,
                                0.125,
                                0.004,
                                123.456,
                                2.5,
                                0.5,
                                1.5,
                                0.005,
                                0.015,
                                0.045,
                                1e22,
                                1e23,
                                9.995,
                                99.995,
                                1e-5,
                                1e-320,
                                5e-324,
                                1.7976931348623157e308,
                                -3.25,
                                12.0,
                                70.5,
                                0.1,
                                1.0 / 3,
                                100000,
                                1e15,
                                1e16,
                                123456789.125,
                                HUGE_VAL,
                                -HUGE_VAL,
                                std::nan("")};
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 400; ++i) {
    // Random bits taken as a double make all exponents equally likely, where a uniform
    // distribution would yield hardly any tiny values. NaN patterns are dropped, so fewer than 400
    // values may be added.
    uint64_t bits = random();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isnan(v)) continue;
    values.push_back(v);
  }
  // Everyday magnitudes, where rounding of the last shown digit matters.
  std::uniform_real_distribution<double> everyday(-1000.0, 1000.0);
  for (int i = 0; i < 400; ++i)
    values.push_back(everyday(random));
  // Three-decimal values such as 12.345 sit next to a tie for %.2f, where an error in the last bit
  // shows as a different digit.
  for (int i = 0; i < 200; ++i)
    values.push_back(std::round(everyday(random) * 1000) / 1000);
  return values;
}

std::string Ours(const char *format, double v) {
  char out[2048];
  FormatText(out, sizeof out, format, v);
  return out;
}

std::string Theirs(const char *format, double v) {
  char out[2048];
  std::snprintf(out, sizeof out, format, v);
  return out;
}

TEST_F(CLocale, RealConversionsMatchTheCLibrary) {
  const char *formats[] = {"%.2f",     "%03.2f", "%lf",  "%f",     "%.0f",     "%#.0f", "%10.4f",
                           "%-10.2f|", "%+.1f",  "% f",  "%08.3f", "%-08.3f|", "%e",    "%.3e",
                           "%E",       "%.0e",   "%g",   "%G",     "%.10g",    "%.17g", "%12g",
                           "%#g",      "%.1g",   "%.0g", "%+e",    "%020.6f",  "%.2lf", "%5.1f"};
  int failures = 0;
  for (double v : SampleReals()) {
    for (const char *format : formats) {
      // Huge values in %f make texts longer than the buffers above.
      if (std::fabs(v) > 1e300 && std::strchr(format, 'f') != nullptr && !std::isinf(v)) continue;
      std::string ours = Ours(format, v), theirs = Theirs(format, v);
      // The count rises only on a mismatch, because && stops before ++failures otherwise. The
      // first 19 are printed and later ones just counted, which keeps the log short while the
      // check after the loops still fails.
      if (ours != theirs && ++failures < 20)
        ADD_FAILURE() << format << " of " << Theirs("%a", v) << ": " << ours << " vs " << theirs;
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(CLocale, FixedNotationOfHugeValuesAndLongPrecisions) {
  for (double v : {1.7976931348623157e308, -1e300, 5e-324, 0.1}) {
    for (const char *format : {"%f", "%.1200f", "%.1100e", "%.60f"}) {
      std::vector<char> ours(4096), theirs(4096);
      FormatText(ours.data(), ours.size(), format, v);
      std::snprintf(theirs.data(), theirs.size(), format, v);
      EXPECT_STREQ(ours.data(), theirs.data()) << format;
    }
  }
}

TEST_F(CLocale, IntegerAndTextConversionsMatchTheCLibrary) {
  const char *formats[] = {"%d",     "%02d",  "%03d", "%01d", "%5d",  "%-5d|",
                           "%+d",    "% d",   "%.3d", "%.0d", "%i",   "%05d",
                           "%-05d|", "%+05d", "%x",   "%X",   "%08x", "%u"};
  // INT32_MIN is here because its magnitude does not fit an int32_t, so a formatter that simply
  // negates the value goes wrong on it. 0 matters for %.0d, which prints no digit for it.
  std::vector<int32_t> values = {0, 1, -1, 7, 42, -42, 999, 1000, INT32_MAX, INT32_MIN, 3725};
  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i)
    values.push_back(static_cast<int32_t>(random()));
  for (int32_t v : values) {
    for (const char *format : formats) {
      char ours[64], theirs[64];
      FormatText(ours, sizeof ours, format, v);
      std::snprintf(theirs, sizeof theirs, format, v);
      EXPECT_STREQ(ours, theirs) << format << " of " << v;
    }
  }
  struct TextCase {
    const char *Format;
    const char *Text;
  } texts[] = {{"%s", "Solvane"}, {"%.3s", "Solvane"}, {"%10s|", "abc"}, {"%-10s|", "abc"},
               {"[%s]", ""},      {"%s V%d", "x"},     {"%%%s%%", "mid"}};
  for (const TextCase &t : texts) {
    char ours[64], theirs[64];
    FormatText(ours, sizeof ours, t.Format, t.Text, 1);
    std::snprintf(theirs, sizeof theirs, t.Format, t.Text, 1);
    EXPECT_STREQ(ours, theirs) << t.Format;
  }
  char ours[64], theirs[64];
  FormatText(ours, sizeof ours, "%c%c%3c|%-3c|", 'S', 'v', 'x', 'y');
  std::snprintf(theirs, sizeof theirs, "%c%c%3c|%-3c|", 'S', 'v', 'x', 'y');
  EXPECT_STREQ(ours, theirs);
  // A * takes an int from the arguments ahead of the value it applies to, so the last field is
  // 0.125 with two decimals, 0.12. Taking one argument too few or too many would shift those that
  // follow.
  FormatText(ours, sizeof ours, "%*d|%-*d|%.*f", 5, 42, 4, 7, 2, 0.125);
  std::snprintf(theirs, sizeof theirs, "%*d|%-*d|%.*f", 5, 42, 4, 7, 2, 0.125);
  EXPECT_STREQ(ours, theirs);
}

// The expected texts are written out, so this holds without the C library. 2.675 is stored
// slightly below its decimal text and gives 2.67, the l in %lf changes nothing, and the width in
// %03.2f has no effect because "0.00" is already four characters long.
TEST_F(CLocale, TheFormatsThePluginUses) {
  struct Case {
    const char *Format;
    double Value;
    const char *Expected;
  } cases[] = {{"%.2f", 0.125, "0.12"},   {"%03.2f", 0.004, "0.00"},  {"%03.2f", 123.456, "123.46"},
               {"%03.2f", 12.0, "12.00"}, {"%lf", 50.0, "50.000000"}, {"%lf", -0.5, "-0.500000"},
               {"%.2lf", 2.675, "2.67"},  {"%lf", 1e-7, "0.000000"}};
  for (const Case &c : cases)
    EXPECT_EQ(Ours(c.Format, c.Value), c.Expected) << c.Format;
  char text[64];
  FormatText(text, sizeof text, "%02d:%02d:%02d", 1, 2, 5);
  EXPECT_STREQ(text, "01:02:05");
  FormatText(text, sizeof text, "%s V%d.%01d0", "Solvane", 1, 2);
  EXPECT_STREQ(text, "Solvane V1.20");
  FormatText(text, sizeof text, "%03d%03d%03d%03d", 255, 7, 0, 64);
  EXPECT_STREQ(text, "255007000064");
}

// The whole text is "key=0003.142", 12 characters, so size 30 holds it and the other sizes cut it:
// size 5 leaves "key=" and size 1 the empty string.
TEST_F(CLocale, OutputIsCutToTheBufferAndAlwaysTerminated) {
  for (size_t size : {1, 2, 5, 9, 10, 11, 30}) {
    std::vector<char> buffer(size + 8, '#');
    int32_t written = FormatText(buffer.data(), size, "%s=%08.3f", "key", 3.14159);
    char full[64];
    std::snprintf(full, sizeof full, "%s=%08.3f", "key", 3.14159);
    std::string expected(full, std::min(std::strlen(full), size - 1));
    EXPECT_EQ(std::string(buffer.data()), expected) << size;
    // The result counts the characters stored, unlike that of snprintf, which would be 12 for all
    // these sizes.
    EXPECT_EQ(written, static_cast<int32_t>(expected.size()));
    for (size_t k = size; k < buffer.size(); ++k)
      EXPECT_EQ(buffer[k], '#') << "overrun at " << k;
  }
  char untouched[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(FormatText(untouched, 0, "%d", 12), 0);
  EXPECT_EQ(untouched[0], 'a');
}

TEST_F(CLocale, AppendingStaysInsideTheBuffer) {
  char text[16] = "Frame";
  EXPECT_EQ(AppendText(text, sizeof text, " %d", 12), 3);
  EXPECT_STREQ(text, "Frame 12");
  // Eight characters are in place and the sixteenth byte belongs to the terminator, so seven of
  // the tail fit. Once the buffer is full, a further append adds nothing and answers 0.
  AppendText(text, sizeof text, "%s", " and a long tail");
  EXPECT_STREQ(text, "Frame 12 and a ");
  EXPECT_EQ(AppendText(text, sizeof text, "%s", "more"), 0);
  EXPECT_STREQ(text, "Frame 12 and a ");
  // A buffer whose text has no zero inside it is cut at its last byte.
  char full[4] = {'a', 'b', 'c', 'd'};
  AppendText(full, sizeof full, "%s", "x");
  EXPECT_EQ(std::string(full, 3), "abc");
  EXPECT_EQ(full[3], '\0');
}

// Every text strtod reads, the scanner reads the same way: same value (or
// both not a number), same end.
void ExpectScanLikeStrtod(const char *text) {
  char *theirEnd = nullptr;
  double theirs = std::strtod(text, &theirEnd);
  double ours = -12345.0;
  const char *ourEnd = nullptr;
  bool read = ScanRealField(text, &ours, &ourEnd);
  if (theirEnd == text) {
    EXPECT_FALSE(read) << "[" << text << "]";
    EXPECT_EQ(ours, -12345.0) << "value left alone: [" << text << "]";
    return;
  }
  // ASSERT leaves only this function, so the caller's loop still goes on with the next text.
  ASSERT_TRUE(read) << "[" << text << "]";
  EXPECT_EQ(ourEnd - text, theirEnd - text) << "[" << text << "]";
  // NaN is unequal even to itself, so only its kind and its sign can be compared.
  if (std::isnan(theirs)) {
    EXPECT_TRUE(std::isnan(ours)) << "[" << text << "]";
    EXPECT_EQ(std::signbit(ours), std::signbit(theirs)) << "[" << text << "]";
  } else {
    // Comparing the bytes tells -0.0 from 0.0, which == calls equal, and allows no error in the
    // last bit.
    EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0)
        << "[" << text << "] " << ours << " vs " << theirs;
  }
}

TEST_F(CLocale, RealScanningReadsWhatStrtodReads) {
  // Incomplete tails are given back: "1e+" reads 1 and stops at e, "0x" reads 0 and stops at x,
  // "infinit" stops after three characters. Other texts lie at rounding borders:
  // 2.4703282292062327e-324 is just under half the smallest denormal and gives 0, while the one
  // ending in 8 gives 5e-324. 9007199254740993 is 2^53 + 1, a tie that goes to 9007199254740992.
  const char *texts[] = {"0",
                         "1.5",
                         "  -2.25e3 rest",
                         "\t\n+.5",
                         "5.",
                         ".",
                         "-",
                         "+",
                         "+-3",
                         "e5",
                         "1e",
                         "1e+",
                         "1e-2x",
                         "0x1.8p3",
                         "0X.8P1",
                         "0x",
                         "0xg",
                         "0x1p",
                         "-0x10",
                         "inf",
                         "-INF",
                         "Infinity",
                         "infinit",
                         "nan",
                         "-nan",
                         "NaN(12)",
                         "nan(",
                         "1e400",
                         "-1e400",
                         "1e-400",
                         "4.9e-324",
                         "2.4703282292062327e-324",
                         "2.4703282292062328e-324",
                         "1.7976931348623157e308",
                         "1.7976931348623159e308",
                         "0x1p-1075",
                         "0x1p1024",
                         "00012.500",
                         "1,5",
                         "",
                         "   ",
                         "12abc",
                         "9007199254740993",
                         "0.30000000000000001665",
                         "1e-7 2 3"};
  for (const char *text : texts)
    ExpectScanLikeStrtod(text);
}

TEST_F(CLocale, RealScanningRoundTripsGeneratedTexts) {
  char text[128];
  // The scanned value is held against strtod and not against v, so formats that lose digits, such
  // as %.3f, are useful input too.
  for (double v : SampleReals()) {
    for (const char *format : {"%.17g", "%a", "%e", "%.3f", " %+.20e"}) {
      if (std::fabs(v) > 1e300 && std::strchr(format, 'f') != nullptr) continue;
      std::snprintf(text, sizeof text, format, v);
      ExpectScanLikeStrtod(text);
    }
  }
  // Long runs of digits, which a fast path alone gets wrong.
  std::string digits = "0." + std::string(400, '0') + "1";
  ExpectScanLikeStrtod(digits.c_str());
  std::string many = "1" + std::string(330, '0');
  ExpectScanLikeStrtod(many.c_str());
  // Digits far past the 17th decide here. 2.2250738585072011e-308 lies under the midpoint between
  // the largest denormal and the smallest normal double, about 2.225073858507201136e-308; the
  // added nines carry it over, so the smallest normal double is the right answer.
  std::string long_mantissa = "2.2250738585072011" + std::string(200, '9') + "e-308";
  ExpectScanLikeStrtod(long_mantissa.c_str());
}

TEST(IntegerReading, ClampsAndStopsWhereTheNumberEnds) {
  struct Case {
    const char *Text;
    bool Read;
    int32_t Value;
    // Counts the characters used, with leading blanks, the sign and also digits beyond the range:
    // a clamped number is still read to its last digit.
    int32_t End;
  } cases[] = {{"42", true, 42, 2},
               {"  -17x", true, -17, 5},
               {"\t+5 6", true, 5, 3},
               {"2147483647", true, INT32_MAX, 10},
               {"2147483648", true, INT32_MAX, 10},
               {"-2147483648", true, INT32_MIN, 11},
               {"-2147483649", true, INT32_MIN, 11},
               {"99999999999999999999999999999", true, INT32_MAX, 29},
               {"-99999999999999999999999999999", true, INT32_MIN, 30},
               {"0007", true, 7, 4},
               {"", false, 0, 0},
               {"abc", false, 0, 0},
               {"- 5", false, 0, 0},
               {"-", false, 0, 0},
               {"+x", false, 0, 0},
               {"1.9", true, 1, 1}};
  for (const Case &c : cases) {
    int32_t value = -555;
    const char *end = nullptr;
    EXPECT_EQ(ScanIntegerField(c.Text, &value, &end), c.Read) << c.Text;
    // This function has no way to report failure, so a text without a number gives 0, the Value in
    // the false rows.
    EXPECT_EQ(ParseDecimalInteger(c.Text), c.Value) << c.Text;
    if (c.Read) {
      EXPECT_EQ(value, c.Value) << c.Text;
      EXPECT_EQ(end - c.Text, c.End) << c.Text;
    } else {
      EXPECT_EQ(value, -555) << "value left alone: " << c.Text;
    }
  }
  EXPECT_EQ(ParseDecimalInteger(nullptr), 0);
}

TEST(TextHelpers, CaseFoldingIsAsciiOnlyAndCopiesAreCut) {
  EXPECT_TRUE(EqualIgnoringAsciiCase("English", "english"));
  // \xe7 and \xc7 are the small and the capital c-cedilla in Latin-1, and such bytes must match
  // exactly. The literals are split because the a after the escape would otherwise be taken as one
  // more hex digit.
  EXPECT_TRUE(EqualIgnoringAsciiCase("Fran\xe7"
                                     "ais",
                                     "fran\xe7"
                                     "ais"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("FRAN\xc7"
                                      "AIS",
                                      "fran\xe7"
                                      "ais"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("english", "englis"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`")); // one apart as '[' and '{' are, not letters
  char out[6];
  EXPECT_TRUE(CopyText(out, sizeof out, "abcde"));
  EXPECT_STREQ(out, "abcde");
  EXPECT_FALSE(CopyText(out, sizeof out, "abcdef"));
  EXPECT_STREQ(out, "abcde");
}

// A locale whose decimal point is a comma: one already on the system, else
// one compiled for this test when the system has the tools and sources.
bool UseCommaLocale() {
  const char *names[] = {"fr_FR.UTF-8", "fr_FR.utf8",         "de_DE.UTF-8", "de_DE.utf8", "fr_FR",
                         "de_DE",       "French_France.1252", "fr-FR",       "French"};
  for (const char *name : names) {
    if (std::setlocale(LC_NUMERIC, name) == nullptr) continue;
    char probe[16];
    // That a name is accepted does not prove a comma, so the decimal point is read back from
    // snprintf.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    if (std::strcmp(probe, "0,5") == 0) return true;
  }
#if !defined(_WIN32)
  // Compiled once into the test's working folder, then found through LOCPATH.
  // The C library remembers a locale it failed to find, so the folder is
  // made before the first look.
  const char *directory = "frame_test_locales";
  // The shell compiles only when the file is not there yet, and only if localedef and the fr_FR
  // source exist. A failed command is not noticed here; the setlocale below decides whether a
  // usable locale came of it.
  std::string command = std::string("test -f ") + directory +
                        "/fr_FR.UTF-8/LC_NUMERIC || { mkdir -p " + directory +
                        " && command -v localedef >/dev/null && test -f "
                        "/usr/share/i18n/locales/fr_FR && localedef -i fr_FR -f UTF-8 " +
                        directory + "/fr_FR.UTF-8 >/dev/null 2>&1; }";
  // localedef answers 1 when it only warned: the locale is still made.
  if (std::system(command.c_str()) == -1) return false;
  setenv("LOCPATH", directory, 1);
  if (std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr) {
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    if (std::strcmp(probe, "0,5") == 0) return true;
  }
#endif
  // A locale may have been accepted and yet have failed the comma probe, so LC_NUMERIC is put back
  // before giving up.
  std::setlocale(LC_NUMERIC, "C");
  return false;
}

TEST_F(CLocale, ACommaLocaleChangesNoText) {
  if (!UseCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma on this system";
  EXPECT_EQ(Ours("%.2f", 0.125), "0.12");
  EXPECT_EQ(Ours("%lf", 1.0), "1.000000");
  EXPECT_EQ(Ours("%e", 1.5), "1.500000e+00");
  EXPECT_EQ(Ours("%g", 0.25), "0.25");
  double v = 0;
  const char *end = nullptr;
  ASSERT_TRUE(ScanRealField("1.5", &v, &end));
  EXPECT_EQ(v, 1.5);
  // In this locale strtod would read the whole text as 1.5. The scanner must stop at the comma and
  // give 1, as it does in the "C" locale.
  ASSERT_TRUE(ScanRealField("1,5", &v, &end));
  EXPECT_EQ(v, 1.0);
  EXPECT_EQ(*end, ',');
}

} // namespace
