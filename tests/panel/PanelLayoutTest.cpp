// The panel as the toolbox holds it after PI_Parameters: every item's number,
// kind, place, texts in the panel's language, bound field, range, format,
// unit and callbacks, in creation order.
#include "tests/panel/PanelSession.h"

#include "base/MessageCatalogue.h"
#include "panel/EnablingRules.h"
#include "panel/PanelEvents.h"
#include "panel/PanelLayout.h"
#include "panel/Presets.h"
#include "settings/RenderSettings.h"

#include <cstring>

namespace {

using paneltest::PanelSession;

// A text of the panel: a message number, or a literal when Message < 0.
struct ExpectedText {
  // Decides which member counts: from 0 up it is a catalogue number and Literal is null; below 0
  // the literal is used.
  int32_t Message;
  const char *Literal;
};
// Msg and Lit build the two forms and keep the table rows short. Going through them keeps the sign
// of Message and the pointer in step.
constexpr ExpectedText Msg(int32_t m) { return {m, nullptr}; }
constexpr ExpectedText Lit(const char *text) { return {-1, text}; }

// One row of the table, wide enough for all kinds of item. Members that do not apply to a kind
// hold zero, null or an empty text, and the test compares only those that fit the kind.
struct ExpectedItem {
  int32_t Item;
  int32_t Kind;
  int32_t X, Y, W, H;
  int32_t StyleOrFlags; // frames: style; buttons: button flags
  ExpectedText Label, Title, Text, Help;
  // Untyped because it points to an int32_t for some kinds and to a double for double boxes. Only
  // the address is compared, so the pointer is not read through.
  void *Field;
  const char *Format, *Unit;
  // Held as doubles for both kinds of number box. The integer boxes' limits, such as 32768, are
  // whole numbers, so converting them back loses nothing.
  double Minimum, Maximum, Step;
  TBItemCallback OnChange, OnClick;
  TBDrawCallback OnDraw;
};

// An empty literal rather than a null one, because Expected turns Literal into a std::string,
// which must not be given a null pointer.
const ExpectedText None = Lit("");

// The rows stand in creation order, which is not the order of the item numbers. An item added in
// the middle of the panel needs its row at the same place here, or the comparisons after it are
// all off by one. The fields are addresses inside the global Settings, so a box bound to a copy
// would fail.
std::vector<ExpectedItem> ExpectedItems() {
  RenderSettings &s = Settings;
  // Frames have only a number, a place and a style. This fills in the other members with empty
  // values, and the test does not compare those.
  auto frame = [](int32_t item, int32_t x, int32_t y, int32_t w, int32_t h, int32_t style) {
    return ExpectedItem{item, TBUKindFrame, x,  y,  w, h, style, None,    None,    None,
                        None, nullptr,      "", "", 0, 0, 0,     nullptr, nullptr, nullptr};
  };
  // Check boxes carry 0 for width and height as a filler, not as an expected size; the test leaves
  // their size out.
  return {
      frame(510, 0, 0, 299, 18, 0),
      frame(511, 0, 255, 299, 18, 1),
      {50,      TBUKindPopup,    1,  1,  60, 16, 0, None,         Msg(20), None,
       Msg(21), &FileMenuChoice, "", "", 0,  0,  0, OnFileChosen, nullptr, nullptr},
      frame(500, 5, 25, 150, 85, 1),
      frame(501, 5, 115, 150, 65, 1),
      frame(502, 5, 185, 150, 65, 1),
      frame(503, 160, 25, 135, 85, 1),
      frame(504, 160, 115, 135, 45, 1),
      frame(505, 160, 165, 135, 45, 1),
      {1,       TBUKindButton, 70, 30, 50, 16, 0x10001, Msg(25), None,         Msg(26),
       Msg(27), nullptr,       "", "", 0,  0,  0,       nullptr, OnSetClicked, nullptr},
      {7,       TBUKindPopup,      70, 50, 80, 16, 0, Msg(28),       None,    None,
       Msg(29), &s.PositionSource, "", "", 0,  0,  0, OnPathChanged, nullptr, nullptr},
      {2,       TBUKindDoubleBox, 70,      70, 50,     16,    0,   Lit("X"),     None,    None,
       Msg(32), &s.LightX,        "%.2lf", "", -32768, 32767, 0.5, UpdateMarker, nullptr, nullptr},
      {3,       TBUKindDoubleBox, 70,      90, 50,     16,    0,   Lit("Y"),     None,    None,
       Msg(33), &s.LightY,        "%.2lf", "", -32768, 32767, 0.5, UpdateMarker, nullptr, nullptr},
      {4,       TBUKindIntBox, 70,   120, 40, 16,  0, Msg(34), None,    None,
       Msg(35), &s.Force,      "%d", "%", 1,  100, 1, nullptr, nullptr, nullptr},
      {9,       TBUKindIntBox, 70,   140, 40, 16,    0, Msg(36),      None,    None,
       Msg(37), &s.Falloff,    "%d", "",  1,  32768, 1, UpdateMarker, nullptr, nullptr},
      {19,
       TBUKindButton,
       70,
       160,
       80,
       16,
       0,
       Msg(38),
       None,
       None,
       Msg(39),
       nullptr,
       "",
       "",
       0,
       0,
       0,
       nullptr,
       OnColorsClicked,
       DrawRampButton},
      {6,       TBUKindPopup,  70, 190, 80, 16, 0, Msg(40), None,    None,
       Msg(41), &s.RenderMode, "", "",  0,  0,  0, nullptr, nullptr, nullptr},
      {18,      TBUKindIntBox, 70,   210, 40, 16, 0, Msg(45), None,    None,
       Msg(46), &s.SampleSize, "%d", "",  1,  10, 1, nullptr, nullptr, nullptr},
      {14,      TBUKindCheckBox, 114, 230, 0, 0, 0, Msg(47), None,    None,
       Msg(48), &s.Rays,         "",  "",  0, 0, 0, nullptr, nullptr, nullptr},
      {10,      TBUKindCheckBox, 264,        30, 0,  0, 0, Msg(49), None,
       None,    Msg(50),         &s.Lighten, "", "", 0, 0, 0,       OnLightShadeChanged,
       nullptr, nullptr},
      {11,      TBUKindCheckBox, 264,       50, 0,  0, 0, Msg(51), None,
       None,    Msg(52),         &s.Darken, "", "", 0, 0, 0,       OnLightShadeChanged,
       nullptr, nullptr},
      {17,      TBUKindDoubleBox, 220,     70,  40,  16,  0, Msg(53), None,    None,
       Msg(54), &s.ShadeForce,    "%.0lf", "%", 0.1, 100, 1, nullptr, nullptr, nullptr},
      {5,       TBUKindIntBox, 220,  90, 40, 16,  0, Msg(55), None,    None,
       Msg(56), &s.Shadow,     "%d", "", 1,  100, 1, nullptr, nullptr, nullptr},
      {12,      TBUKindCheckBox, 264, 120, 0, 0, 0, Msg(57),       None,    None,
       Msg(58), &s.DistanceFade, "",  "",  0, 0, 0, OnFadeChanged, nullptr, nullptr},
      {16,      TBUKindDoubleBox,  220,     140, 40,  16, 0,   Msg(59), None,    None,
       Msg(60), &s.FadeMultiplier, "%.1lf", "X", 0.1, 10, 0.1, nullptr, nullptr, nullptr},
      {13,      TBUKindCheckBox, 264, 170, 0, 0, 0, Msg(61),       None,    None,
       Msg(62), &s.Glow,         "",  "",  0, 0, 0, OnHazeChanged, nullptr, nullptr},
      {15,      TBUKindDoubleBox, 220,     190, 40, 16,  0, Msg(63), None,    None,
       Msg(64), &s.Multiplier,    "%.0lf", "%", 0,  100, 1, nullptr, nullptr, nullptr},
      {8,       TBUKindButton, 165, 220, 125, 25, 1, None,    None,           Msg(65),
       Msg(69), nullptr,       "",  "",  0,   0,  0, nullptr, OnApplyClicked, nullptr},
  };
}

// Message 0 would count as a catalogue number, since only negative values mean a literal. Literals
// are the same in both languages.
std::string Expected(const ExpectedText &text, int32_t language) {
  return text.Message >= 0 ? MessageText(text.Message, language) : text.Literal;
}

// The parameter is the language, so each TEST_P below runs once in English and once in French.
struct PanelLayout : PanelSession, ::testing::WithParamInterface<int32_t> {};

TEST_P(PanelLayout, EveryItemInCreationOrderWithItsTextsBindingAndCallbacks) {
  const int32_t language = GetParam();
  // The language must be set before the panel opens, so that the items are created with its texts.
  if (language == LanguageFrench) UseFrench();
  OpenPanel();
  TBDialog *panel = Host.Panel();
  const std::vector<ExpectedItem> items = ExpectedItems();
  // Stops the test on a different count, because the loop below takes the table's size as the
  // number of items to fetch.
  ASSERT_EQ(TBUItemCount(panel), int32_t(items.size()));
  for (size_t k = 0; k < items.size(); ++k) {
    const ExpectedItem &e = items[k];
    // Cleared for each item, so that no value of the previous one can satisfy a comparison.
    TBUItemInfo i{};
    ASSERT_EQ(TBUItemAt(panel, int32_t(k), &i), 1);
    SCOPED_TRACE("item " + std::to_string(e.Item));
    EXPECT_EQ(i.Item, e.Item);
    EXPECT_EQ(i.Kind, e.Kind);
    EXPECT_EQ(i.X, e.X);
    EXPECT_EQ(i.Y, e.Y);
    if (e.Kind != TBUKindCheckBox) {
      EXPECT_EQ(i.Width, e.W);
      EXPECT_EQ(i.Height, e.H);
    }
    if (e.Kind == TBUKindFrame) {
      EXPECT_EQ(i.Style, e.StyleOrFlags);
    }
    // Nothing below applies to frames. Their kind, place, size and style have been compared by
    // now.
    if (e.Kind == TBUKindFrame) continue;
    if (e.Kind == TBUKindButton) {
      EXPECT_EQ(i.ButtonFlags, e.StyleOrFlags);
    }
    // Wrapping the text in std::string compares characters. Two plain C strings would be compared
    // by address.
    EXPECT_EQ(std::string(i.Label), Expected(e.Label, language));
    EXPECT_EQ(std::string(i.Help), Expected(e.Help, language));
    if (e.Kind == TBUKindPopup) {
      EXPECT_EQ(std::string(i.Title), Expected(e.Title, language));
    }
    if (e.Kind == TBUKindButton) {
      EXPECT_EQ(std::string(i.Text), Expected(e.Text, language));
    }
    // Compared for all kinds left, null included, so a callback attached where the table has none
    // is also caught.
    EXPECT_EQ(i.OnChange, e.OnChange);
    EXPECT_EQ(i.OnClick, e.OnClick);
    EXPECT_EQ(i.OnDraw, e.OnDraw);
    // Double boxes keep their binding in a separate pointer from the other kinds. Comparing
    // addresses finds a box bound to the wrong setting even when both settings hold the same
    // value.
    if (e.Kind == TBUKindDoubleBox) {
      EXPECT_EQ(static_cast<void *>(i.DoubleValue), e.Field);
      EXPECT_EQ(i.DoubleMinimum, e.Minimum);
      EXPECT_EQ(i.DoubleMaximum, e.Maximum);
      EXPECT_EQ(i.DoubleStep, e.Step);
    } else if (e.Kind != TBUKindButton) {
      EXPECT_EQ(static_cast<void *>(i.IntValue), e.Field);
    }
    if (e.Kind == TBUKindIntBox) {
      EXPECT_EQ(i.IntMinimum, int32_t(e.Minimum));
      EXPECT_EQ(i.IntMaximum, int32_t(e.Maximum));
      EXPECT_EQ(i.IntStep, int32_t(e.Step));
    }
    if (e.Kind == TBUKindIntBox || e.Kind == TBUKindDoubleBox) {
      EXPECT_EQ(std::string(i.Format), e.Format);
      EXPECT_EQ(std::string(i.Unit), e.Unit);
      EXPECT_EQ(i.One, 1);
    }
  }
}

TEST_P(PanelLayout, PopupsOfferExactlyTheirEntries) {
  const int32_t language = GetParam();
  if (language == LanguageFrench) UseFrench();
  OpenPanel();
  // Value is what the entry stands for in the bound setting, and it need not equal the entry's
  // position. In popup 50 the separator has value 100 at position 2, and the last entry has value
  // 2 at position 3.
  struct Entry {
    ExpectedText Text;
    int32_t Value, Separator;
  };
  const struct {
    int32_t Popup;
    std::vector<Entry> Entries;
  } popups[] = {
      {50, {{Msg(22), 0, 0}, {Msg(23), 1, 0}, {None, 100, 1}, {Msg(24), 2, 0}}},
      {7, {{Msg(30), 0, 0}, {Msg(31), 1, 0}}},
      {6, {{Msg(42), 0, 0}, {Msg(43), 1, 0}}},
  };
  for (const auto &p : popups) {
    SCOPED_TRACE("popup " + std::to_string(p.Popup));
    const TBUItemInfo info = Item(p.Popup);
    // Must hold before the loop, which indexes the toolbox's entries by the table's size.
    ASSERT_EQ(info.PopupEntryCount, int32_t(p.Entries.size()));
    for (size_t k = 0; k < p.Entries.size(); ++k) {
      const Entry &e = p.Entries[k];
      // A separator's text is not compared; its value and its mark still are.
      if (!e.Separator) {
        EXPECT_EQ(std::string(info.PopupEntries[k].Text), Expected(e.Text, language));
      }
      EXPECT_EQ(info.PopupEntries[k].Value, e.Value);
      EXPECT_EQ(info.PopupEntries[k].Separator, e.Separator);
    }
  }
  // Masks out the one bit under test, so the popup's other flags may change without failing here.
  EXPECT_EQ(Item(50).Flags & 0x200, 0x200);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, PanelLayout,
                         ::testing::Values(LanguageEnglish, LanguageFrench),
                         [](const ::testing::TestParamInfo<int32_t> &p) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the language number is turned into a word.
                           return p.param == LanguageEnglish ? std::string("English")
                                                             : std::string("French");
                         });

TEST_F(PanelSession, FrenchPanelShowsFrenchTextsAndKeepsLiteralLabels) {
  UseFrench();
  OpenPanel();
  // Spells the texts out instead of asking MessageText. The parameterised test takes its
  // expectations from the same catalogue and would not notice a wrong entry there.
  EXPECT_EQ(std::string(Item(50).Title), "Fichier");
  // The accented letter is the single byte 0xE9, as in Latin-1, not the two bytes of UTF-8.
  EXPECT_EQ(std::string(Item(10).Label), "Eclair\xe9");
  EXPECT_EQ(std::string(Item(8).Text), "Appliquer.");
  EXPECT_EQ(std::string(Item(2).Label), "X");
  EXPECT_EQ(std::string(Item(3).Label), "Y");
  // This X is a unit, and the one above is the label of another box. Both are literals and stay
  // the same in French.
  EXPECT_EQ(std::string(Item(16).Unit), "X");
  EXPECT_EQ(std::string(Item(4).Unit), "%");
}

TEST_F(PanelSession, StoredQualityOutsideThePopupStaysInTheSetting) {
  // The quality popup offers only 0 and 1, so 2 matches no entry. The setting must keep it, and
  // opening the panel must not replace it with a valid choice.
  Host.Preferences().Set("Solvane", "RENDERMODE", "2");
  OpenPanel();
  EXPECT_EQ(Settings.RenderMode, 2);
  // Starts as "?" so that the empty result proves the toolbox wrote to the buffer.
  char shown[64] = "?";
  TBUItemValueText(Host.Panel(), ItemQuality, shown, sizeof shown);
  EXPECT_STREQ(shown, "");
}

} // namespace
