// The settings record's text forms: the ramp taken from the host's colour
// range, the ramp text both ways, and the parameter keys read and written in
// their order with their defaults and conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "settings/RenderSettings.h"

namespace {

// ---- a host that answers "tv_rangegrab" ------------------------------------

std::vector<std::string> Commands;
std::map<int32_t, std::string> RangeReplies; // entry → reply; absent: "0 0 0 0"

// Stands in for the host: block[0] carries the command text and block[1] the reply buffer. Each
// command is logged before it is parsed, so one that does not match still shows up in Commands
// while its reply buffer stays untouched. Services other than ServiceHostCommand are answered with
// 0 and leave no trace.
int32_t SOLVANE_CDECL RangeHost(FilterRecord *, int32_t service, HostWord *block) {
  if (service != ServiceHostCommand) return 0;
  const char *command = reinterpret_cast<const char *>(block[0]);
  char *reply = reinterpret_cast<char *>(block[1]);
  Commands.push_back(command);
  int32_t entry = -1;
  if (std::sscanf(command, "tv_rangegrab %d", &entry) == 1 && reply != nullptr) {
    auto found = RangeReplies.find(entry);
    // An entry missing from the map and an entry mapped to "" are different cases: the first
    // answers with four zeros, the second with an empty text that the caller has to cope with.
    const std::string text = found != RangeReplies.end() ? found->second : "0 0 0 0";
    std::snprintf(reply, HostReplySize, "%s", text.c_str());
  }
  return 1;
}

// The arguments are byte positions, not values: (2, 1, 0, 3) puts red into byte 2 and blue into
// byte 0 of a ramp entry. The remaining fields stay zero from the empty initialiser.
FilterRecord RecordWithOrder(int8_t red, int8_t green, int8_t blue, int8_t alpha) {
  FilterRecord r{};
  r.RedIndex = red;
  r.GreenIndex = green;
  r.BlueIndex = blue;
  r.AlphaIndex = alpha;
  r.ServiceCall = &RangeHost;
  return r;
}

// Commands, RangeReplies and Settings are globals that outlive a test, and the functions under
// test work on Settings without being handed it. Clearing all three here keeps a test from seeing
// the ramp or the commands of the one before.
struct SettingsTest : ::testing::Test {
  void SetUp() override {
    Commands.clear();
    RangeReplies.clear();
    Settings = RenderSettings{};
  }
};

TEST_F(SettingsTest, HostRangeIsPremultipliedIntoTheHostsByteOrder) {
  FilterRecord record = RecordWithOrder(2, 1, 0, 3);
  // Each colour becomes colour * alpha / 255, rounded down here: 200 * 128 / 255 = 100, 100 * 128
  // / 255 = 50 and 50 * 128 / 255 = 25.
  RangeReplies[0] = "200 100 50 128";
  RangeReplies[1] = "255 255 255 0";
  // With alpha 255 the product leaves the numbers as they are, so only the narrowing to a byte
  // shows: 999 - 768 = 231, -5 + 256 = 251, 300 - 256 = 44. Out-of-range colours wrap and are not
  // clamped.
  RangeReplies[2] = "999 -5 300 255";
  // Leading blanks and tabs between numbers are skipped, and text after the fourth number is
  // ignored.
  RangeReplies[3] = "  7\t8 9 255 trailing";
  GrabHostRange(&record);
  // One command per ramp entry, sent in ascending order; the count is asserted first because the
  // loop below indexes Commands up to 255.
  ASSERT_EQ(Commands.size(), 256u);
  for (int32_t i = 0; i < 256; ++i)
    EXPECT_EQ(Commands[i], "tv_rangegrab " + std::to_string(i));
  auto entry = [](int32_t i) {
    const uint8_t *e = Settings.ColourRamp[i];
    return std::vector<int32_t>{e[2], e[1], e[0], e[3]}; // red, green, blue, alpha
  };
  EXPECT_EQ(entry(0), (std::vector<int32_t>{100, 50, 25, 128}));
  EXPECT_EQ(entry(1), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(entry(2), (std::vector<int32_t>{231, 251, 44, 255})); // low 8 bits
  EXPECT_EQ(entry(3), (std::vector<int32_t>{7, 8, 9, 255}));
}

TEST_F(SettingsTest, ShortOrHugeRangeRepliesAreDefined) {
  FilterRecord record = RecordWithOrder(0, 1, 2, 3);
  RangeReplies[0] = "10 20";       // no alpha: counts as 0
  RangeReplies[1] = "";            // no answer at all
  RangeReplies[2] = "garbage";     // not a number
  RangeReplies[3] = "100 200 250"; // three numbers
  RangeReplies[4] = "2147483647 -2147483648 99999999999 2147483647";
  GrabHostRange(&record);
  // A missing alpha counts as 0 and multiplies any colour away, so "100 200 250" ends as four
  // zeros just as "garbage" does.
  for (int32_t i = 0; i < 4; ++i)
    for (int32_t k = 0; k < 4; ++k)
      EXPECT_EQ(Settings.ColourRamp[i][k], 0) << i << " " << k;
  // Products in 64 bits: 2147483647 × 2147483647 / 255 = 2147483647 × …, low
  // 8 bits of each quotient; the third number clamps to 2147483647.
  const int64_t alpha = 2147483647;
  // The quotient's low byte is 63 here. The product is close to 2 to the power 62, far beyond 32
  // bits, so the expected value is computed in int64_t as well.
  EXPECT_EQ(Settings.ColourRamp[4][0], static_cast<uint8_t>(alpha * alpha / 255));
  // The negative quotient is truncated toward zero before its low byte is taken, which gives 65.
  EXPECT_EQ(Settings.ColourRamp[4][1], static_cast<uint8_t>(-2147483648LL * alpha / 255));
  EXPECT_EQ(Settings.ColourRamp[4][2], static_cast<uint8_t>(alpha * alpha / 255));
  // Alpha is stored as its own low byte and is not multiplied: 2147483647 is 0x7FFFFFFF, which
  // ends in 0xFF.
  EXPECT_EQ(Settings.ColourRamp[4][3], 0xFF);
}

TEST_F(SettingsTest, WithoutAHostTheRangeIsTransparentBlack) {
  FilterRecord record = RecordWithOrder(0, 1, 2, 3);
  record.ServiceCall = nullptr;
  // Filling the ramp with a non-zero byte first makes the zeros below proof that every entry was
  // written, not merely left over from SetUp.
  std::memset(Settings.ColourRamp, 0x5A, sizeof Settings.ColourRamp);
  GrabHostRange(&record);
  for (const auto &e : Settings.ColourRamp)
    for (uint8_t b : e)
      EXPECT_EQ(b, 0);
}

// Joins the groups without separators. The ramp text has no delimiters, so every group must be
// exactly three characters wide or all later ones shift.
std::string RampTextOf(const std::vector<std::string> &groups) {
  std::string text;
  for (const std::string &g : groups)
    text += g;
  return text;
}

TEST_F(SettingsTest, RampTextListsRedGreenBlueAlphaWhateverTheByteOrder) {
  FilterRecord record = RecordWithOrder(2, 1, 0, 3);
  // Red rises while green falls and blue stays at 5, so swapped channels would show in the text,
  // and the 5 also checks the padding to "005".
  for (int32_t i = 0; i < 256; ++i) {
    Settings.ColourRamp[i][2] = static_cast<uint8_t>(i);       // red
    Settings.ColourRamp[i][1] = static_cast<uint8_t>(255 - i); // green
    Settings.ColourRamp[i][0] = 5;                             // blue
    Settings.ColourRamp[i][3] = 255;                           // alpha
  }
  Settings.ColourRamp[7][2] = 255;
  Settings.ColourRamp[7][1] = 128;
  Settings.ColourRamp[7][0] = 0;
  char text[RampTextLength + 1];
  // The filler leaves no zero byte in the buffer, so the length check below depends on the
  // terminator that FormatRampText writes after the last group.
  std::memset(text, 'x', sizeof text);
  FormatRampText(&record, text);
  ASSERT_EQ(std::strlen(text), static_cast<size_t>(RampTextLength));
  EXPECT_EQ(std::string(text, 12), "000255005255");
  // An entry takes four groups of three digits, 12 characters, so entry 7 starts at character 84.
  EXPECT_EQ(std::string(text + 12 * 7, 12), "255128000255");
  EXPECT_EQ(std::string(text + 12 * 255, 12), "255000005255");

  // And back, into a record of another byte order: same colours, moved.
  const RenderSettings before = Settings;
  Settings = RenderSettings{};
  // Red now lives in byte 1, green in 2, blue in 3 and alpha in 0, which is why the index pairs
  // below differ on both sides.
  FilterRecord other = RecordWithOrder(1, 2, 3, 0);
  ParseRampText(text, &other);
  for (int32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(Settings.ColourRamp[i][1], before.ColourRamp[i][2]) << i;
    EXPECT_EQ(Settings.ColourRamp[i][2], before.ColourRamp[i][1]) << i;
    EXPECT_EQ(Settings.ColourRamp[i][3], before.ColourRamp[i][0]) << i;
    EXPECT_EQ(Settings.ColourRamp[i][0], before.ColourRamp[i][3]) << i;
  }
  // The same order gives back the very same ramp.
  Settings = RenderSettings{};
  ParseRampText(text, &record);
  EXPECT_EQ(std::memcmp(Settings.ColourRamp, before.ColourRamp, sizeof before.ColourRamp), 0);
}

TEST_F(SettingsTest, RampGroupsAreDecimalTextsOfWhichTheLowByteIsKept) {
  FilterRecord record = RecordWithOrder(0, 1, 2, 3);
  // 256 entries of four channels make 1024 groups; group n belongs to entry n / 4 and channel n %
  // 4, so groups[5] is the green of entry 1.
  std::vector<std::string> groups(1024, "001");
  groups[0] = "999";
  groups[1] = "-12";
  groups[2] = "abc";
  groups[3] = " 42";
  groups[4] = "7x9";
  // Conversion stops at the first character that is no digit, so this gives 7 and not 79. The
  // "+08" below is read as decimal 8, not as octal.
  groups[5] = "+08";
  // The last group is the alpha of entry 255. 256 has a low byte of 0, so the final assertion also
  // shows that parsing reaches the end of the text.
  groups[1023] = "256";
  const std::string text = RampTextOf(groups);
  ASSERT_EQ(text.size(), static_cast<size_t>(RampTextLength));
  ParseRampText(text.c_str(), &record);
  EXPECT_EQ(Settings.ColourRamp[0][0], 231);
  EXPECT_EQ(Settings.ColourRamp[0][1], 244);
  EXPECT_EQ(Settings.ColourRamp[0][2], 0);
  EXPECT_EQ(Settings.ColourRamp[0][3], 42);
  EXPECT_EQ(Settings.ColourRamp[1][0], 7);
  EXPECT_EQ(Settings.ColourRamp[1][1], 8);
  EXPECT_EQ(Settings.ColourRamp[1][2], 1);
  EXPECT_EQ(Settings.ColourRamp[255][3], 0);
}

// ---- the parameter keys -----------------------------------------------------

struct KeyStore {
  std::map<std::string, std::string> Values;
  // Reads and writes both append here, so a store used for one after the other holds both
  // sequences unless it is cleared in between.
  std::vector<std::string> Order;
  // Defaults and Sizes are filled by reads only and run parallel to Order: the same index in all
  // three describes one request.
  std::vector<std::string> Defaults;
  std::vector<int32_t> Sizes;
};

// The size does not count the terminator, so the caller's buffer must hold size + 1 bytes; longer
// texts are cut. The default must not be null, since it is turned into a std::string.
void SOLVANE_CDECL ReadKey(void *context, const char *key, char *buffer, const char *defaultText,
                           int32_t size) {
  KeyStore &store = *static_cast<KeyStore *>(context);
  store.Order.push_back(key);
  store.Defaults.push_back(defaultText);
  store.Sizes.push_back(size);
  auto found = store.Values.find(key);
  const std::string text = found != store.Values.end() ? found->second : defaultText;
  std::snprintf(buffer, static_cast<size_t>(size) + 1, "%s", text.c_str());
}

void SOLVANE_CDECL WriteKey(void *context, const char *key, const char *value) {
  KeyStore &store = *static_cast<KeyStore *>(context);
  store.Order.push_back(key);
  store.Values[key] = value;
}

// The exact sequence expected of both reading and writing. Defaults and Sizes are checked by
// position against it, so a new key shifts those lists too; COLORS sits at index 14.
const std::vector<std::string> KeyOrder = {
    "FORCE",        "SHADOW",     "SAMPLESIZE",     "POSITIONSOURCE", "FALLOFF",
    "DISTANCEFADE", "GLOW",       "RAYS",           "DARKEN",         "LIGHTEN",
    "RENDERMODE",   "MULTIPLIER", "FADEMULTIPLIER", "SHADEFORCE",     "COLORS"};

TEST_F(SettingsTest, AnEmptyStoreGivesTheDefaultsAndTheHostsRange) {
  FilterRecord record = RecordWithOrder(0, 1, 2, 3);
  // A single non-zero entry, so the ramp can be told apart from an all-zero one once the host's
  // range has been fetched.
  RangeReplies[9] = "100 100 100 255";
  KeyStore store;
  ReadParameterKeys(&record, &ReadKey, &store);
  EXPECT_EQ(store.Order, KeyOrder);
  EXPECT_EQ(store.Defaults, (std::vector<std::string>{"20", "10", "0", "0", "250", "0", "0", "0",
                                                      "0", "0", "0", "1", "1", "1", ""}));
  for (size_t i = 0; i < 14; ++i)
    EXPECT_EQ(store.Sizes[i], 255);
  // The limit is well above the 3072 characters of a ramp text, so an overlong text arrives with
  // its excess and can be rejected for its length instead of being cut to a valid one.
  EXPECT_EQ(store.Sizes[14], 10239);
  EXPECT_EQ(Settings.Force, 20);
  EXPECT_EQ(Settings.Shadow, 10);
  EXPECT_EQ(Settings.SampleSize, 0);
  EXPECT_EQ(Settings.Falloff, 250);
  EXPECT_EQ(Settings.Multiplier, 1.0);
  EXPECT_EQ(Settings.FadeMultiplier, 1.0);
  EXPECT_EQ(Settings.ShadeForce, 1.0);
  EXPECT_EQ(Commands.size(), 256u); // "" is not 3072 characters: the host's range
  EXPECT_EQ(Settings.ColourRamp[9][0], 100);
}

TEST_F(SettingsTest, MalformedValuesNeverFailARead) {
  FilterRecord record = RecordWithOrder(0, 1, 2, 3);
  KeyStore store;
  store.Values["FORCE"] = "strong";
  store.Values["SHADOW"] = "  -7 px";
  store.Values["FALLOFF"] = "99999999999";
  store.Values["SAMPLESIZE"] = "+3";
  store.Values["MULTIPLIER"] = "dense";
  store.Values["FADEMULTIPLIER"] = " 2.5e1x";
  store.Values["SHADEFORCE"] = "1,5";
  // A marker that the key's default of 1 could not produce. A real text without a number leaves
  // its field alone, whereas an integer text such as "strong" gives 0, which is then raised to 1.
  Settings.Multiplier = 0.0;
  ReadParameterKeys(&record, &ReadKey, &store);
  // The conversions' results (0, -7, INT32_MAX, 25) held to the boxes' ranges.
  EXPECT_EQ(Settings.Force, 1);
  EXPECT_EQ(Settings.Shadow, 1);
  EXPECT_EQ(Settings.Falloff, 32768);
  EXPECT_EQ(Settings.SampleSize, 3);
  EXPECT_EQ(Settings.Multiplier, 0.0); // unchanged
  EXPECT_EQ(Settings.FadeMultiplier, 10.0);
  EXPECT_EQ(Settings.ShadeForce, 1.0); // "%lf" stops at the comma
}

// What a store or a preset holds for a box is held to the box's range as it
// is loaded, as the box holds what a user types; what lies in the range loads
// exactly as written, and so does a key's default (the sampling's 0 lies
// below its box). The check boxes and popups take what they are given.
TEST_F(SettingsTest, LoadedValuesAreHeldToTheirBoxesRanges) {
  // The cases lie on, inside and outside the limits: 1 to 100 for FORCE, 1 to 10 for SAMPLESIZE, 1
  // to 32768 for FALLOFF, 0 to 100 for MULTIPLIER, 0.1 to 10 for FADEMULTIPLIER and 0.1 to 100 for
  // SHADEFORCE. NaN loads as 1; for FADEMULTIPLIER the case before it loaded 0.1, so that 1 is no
  // leftover.
  struct Case {
    const char *Key, *Text;
    double Loaded; // the field's value afterwards
  } cases[] = {
      {"FORCE", "0", 1},
      {"FORCE", "101", 100},
      {"FORCE", "100", 100},
      {"FORCE", "-2147483648", 1},
      {"SHADOW", "0", 1},
      {"SHADOW", "57", 57},
      {"SAMPLESIZE", "0", 0},
      {"SAMPLESIZE", "-4", 1},
      {"SAMPLESIZE", "11", 10},
      {"SAMPLESIZE", "1", 1},
      {"FALLOFF", "0", 1},
      {"FALLOFF", "-250", 1},
      {"FALLOFF", "32768", 32768},
      {"FALLOFF", "99999999999", 32768},
      {"MULTIPLIER", "nan", 1},
      {"MULTIPLIER", "-nan", 1},
      {"MULTIPLIER", "inf", 100},
      {"MULTIPLIER", "-1", 0},
      {"MULTIPLIER", "37.25", 37.25},
      {"MULTIPLIER", "1e308", 100},
      {"FADEMULTIPLIER", "0", 0.1},
      {"FADEMULTIPLIER", "0.1", 0.1},
      {"FADEMULTIPLIER", "NaN", 1},
      {"FADEMULTIPLIER", "10.000001", 10},
      {"SHADEFORCE", "-0.5", 0.1},
      {"SHADEFORCE", "1000", 100},
      {"SHADEFORCE", "0.333333", 0.333333},
      {"RENDERMODE", "2", 2},
      {"GLOW", "5", 5},
      {"POSITIONSOURCE", "-1", -1},
  };
  FilterRecord record = RecordWithOrder(0, 1, 2, 3);
  for (const Case &c : cases) {
    // With a new store per case, every key but the one under test falls back to its default.
    KeyStore store;
    store.Values[c.Key] = c.Text;
    ReadParameterKeys(&record, &ReadKey, &store);
    // The integer fields widen to double without loss, so one exact comparison serves all cases. A
    // case with a key that is not listed here makes at() throw.
    const std::map<std::string, double> loaded = {{"FORCE", Settings.Force},
                                                  {"SHADOW", Settings.Shadow},
                                                  {"SAMPLESIZE", Settings.SampleSize},
                                                  {"FALLOFF", Settings.Falloff},
                                                  {"MULTIPLIER", Settings.Multiplier},
                                                  {"FADEMULTIPLIER", Settings.FadeMultiplier},
                                                  {"SHADEFORCE", Settings.ShadeForce},
                                                  {"RENDERMODE", Settings.RenderMode},
                                                  {"GLOW", Settings.Glow},
                                                  {"POSITIONSOURCE", Settings.PositionSource}};
    EXPECT_EQ(loaded.at(c.Key), c.Loaded) << c.Key << "=" << c.Text;
  }
  // A negative zero is in the Density box's range: it loads as it is.
  KeyStore store;
  store.Values["MULTIPLIER"] = "-0";
  ReadParameterKeys(&record, &ReadKey, &store);
  // Negative and positive zero compare equal, so the sign bit has to be checked separately.
  EXPECT_TRUE(std::signbit(Settings.Multiplier) && Settings.Multiplier == 0.0);
}

TEST_F(SettingsTest, OnlyARampTextOfExactly3072CharactersIsTaken) {
  FilterRecord record = RecordWithOrder(0, 1, 2, 3);
  RangeReplies[0] = "255 0 0 255";
  for (size_t length : {3071u, 3073u, 3072u}) {
    // A rejected text leaves 256 commands behind, which would spoil the check for none in the 3072
    // pass.
    Commands.clear();
    Settings.ColourRamp[0][0] = 0;
    KeyStore store;
    store.Values["COLORS"] = std::string(length, '9');
    // Three characters replace three, so the length stays 3072. Only the red of entry 0 becomes
    // letters; the next group is still "999", whose low byte is 231.
    if (length == 3072) store.Values["COLORS"].replace(0, 3, "abc");
    ReadParameterKeys(&record, &ReadKey, &store);
    if (length == 3072) {
      EXPECT_TRUE(Commands.empty());
      EXPECT_EQ(Settings.ColourRamp[0][0], 0);   // letters give 0
      EXPECT_EQ(Settings.ColourRamp[0][1], 231); // 999
    } else {
      EXPECT_EQ(Commands.size(), 256u) << length;
      EXPECT_EQ(Settings.ColourRamp[0][0], 255) << length;
    }
  }
}

TEST_F(SettingsTest, WrittenKeysReadBackToTheSameRecord) {
  FilterRecord record = RecordWithOrder(3, 2, 1, 0);
  // All values from here on lie within their boxes' ranges, so the limits applied on loading
  // cannot alter them and any difference comes from the text form.
  Settings.Force = 55;
  Settings.Shadow = 3;
  Settings.SampleSize = 7;
  Settings.PositionSource = 1;
  Settings.Falloff = 32768;
  Settings.DistanceFade = 1;
  Settings.Glow = 1;
  Settings.Rays = 0;
  Settings.Darken = 1;
  Settings.Lighten = 1;
  Settings.RenderMode = 1;
  Settings.Multiplier = 1.0;
  Settings.FadeMultiplier = 1.0 / 3.0;
  Settings.ShadeForce = 0.125;
  // The four bytes of an entry always differ, so a channel written or read at the wrong position
  // is noticed. Values wrap past 255: entry 37 starts at 259, stored as 3.
  for (int32_t i = 0; i < 256; ++i)
    for (int32_t k = 0; k < 4; ++k)
      Settings.ColourRamp[i][k] = static_cast<uint8_t>(i * 7 + k);
  Settings.LightX = 12.5;

  KeyStore store;
  WriteParameterKeys(&record, &WriteKey, &store);
  EXPECT_EQ(store.Order, KeyOrder);
  EXPECT_EQ(store.Values["FORCE"], "55");
  EXPECT_EQ(store.Values["SHADOW"], "3");
  EXPECT_EQ(store.Values["FALLOFF"], "32768");
  EXPECT_EQ(store.Values["MULTIPLIER"], "1.000000");
  EXPECT_EQ(store.Values["FADEMULTIPLIER"], "0.333333");
  EXPECT_EQ(store.Values["SHADEFORCE"], "0.125000");
  EXPECT_EQ(store.Values["COLORS"].size(), static_cast<size_t>(RampTextLength));

  const RenderSettings written = Settings;
  // Wiping the record makes every value checked below come from the store.
  Settings = RenderSettings{};
  Settings.LightX = 12.5;
  store.Order.clear();
  ReadParameterKeys(&record, &ReadKey, &store);
  // The stored COLORS text has the exact length required, so the read has no reason to ask the
  // host for its range.
  EXPECT_TRUE(Commands.empty());
  EXPECT_EQ(Settings.Force, written.Force);
  EXPECT_EQ(Settings.Shadow, written.Shadow);
  EXPECT_EQ(Settings.SampleSize, written.SampleSize);
  EXPECT_EQ(Settings.PositionSource, written.PositionSource);
  EXPECT_EQ(Settings.Falloff, written.Falloff);
  EXPECT_EQ(Settings.DistanceFade, written.DistanceFade);
  EXPECT_EQ(Settings.Glow, written.Glow);
  EXPECT_EQ(Settings.Rays, written.Rays);
  EXPECT_EQ(Settings.Darken, written.Darken);
  EXPECT_EQ(Settings.Lighten, written.Lighten);
  EXPECT_EQ(Settings.RenderMode, written.RenderMode);
  EXPECT_EQ(Settings.Multiplier, 1.0);
  // One third does not survive the text form, so this is compared with the rounded literal and not
  // with the written field; 0.125 fits into six decimals and returns unchanged.
  EXPECT_EQ(Settings.FadeMultiplier, 0.333333); // six decimals
  EXPECT_EQ(Settings.ShadeForce, 0.125);
  EXPECT_EQ(std::memcmp(Settings.ColourRamp, written.ColourRamp, sizeof written.ColourRamp), 0);
}

TEST_F(SettingsTest, SingleValueConversions) {
  struct IntegerCase {
    const char *Text;
    int32_t Value;
  } integers[] = {{"42", 42},
                  {"  -17", -17},
                  {"+5abc", 5},
                  {"", 0},
                  {"x1", 0},
                  {"- 3", 0},
                  {"-99999999999", INT32_MIN},
                  {"2147483647", INT32_MAX}};
  for (const IntegerCase &c : integers) {
    // A marker that must be overwritten in every case: "", "x1" and "- 3", whose sign is not
    // followed directly by a digit, store 0 and do not keep 1234. Numbers too large for the type
    // stop at its limits.
    int32_t field = 1234;
    StoreIntegerText(c.Text, &field);
    EXPECT_EQ(field, c.Value) << c.Text;
  }
  struct RealCase {
    const char *Text;
    double Value;
  } reals[] = {{"2.5", 2.5}, {" -0.25", -0.25}, {"1e3", 1000.0},
               {"", 7.0},    {"abc", 7.0},      {".5", 0.5}};
  for (const RealCase &c : reals) {
    // The opposite rule to the integers: "" and "abc" hold no number, so the field keeps this 7.
    double field = 7.0;
    StoreRealText(c.Text, &field);
    EXPECT_EQ(field, c.Value) << c.Text;
  }
}

} // namespace
