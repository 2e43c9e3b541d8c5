// The message catalogue's bytes and numbering, and the language choice from
// the host's "multilanguage" preferences through the host kit.
#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "platform/toolbox/ToolboxUser.h"
#include "tests/common/LinkedPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The language names as the preference store holds them (Latin-1 bytes, in
// octal here so that the catalogue's own spelling is not copied).
const char French[] = "fran\347ais";
// Only the letters A to Z are compared without regard to case. The capital cedilla, byte 307,
// therefore differs from the small one, byte 347, and this name matches nothing, while
// "FRAN\347AIS" does match.
const char FrenchCapitals[] = "FRAN\307AIS";

// Languages count from 1 in the look-ups but from 0 in the array, so the element is message * 2 +
// language - 1: message 67 in French is 134 + 1 = 135, message 1 in English is 2.
TEST(Catalogue, ElementNumberingIsMessageTimesTwoPlusLanguage) {
  EXPECT_STREQ(MessageTexts[2], "Can't open file");
  EXPECT_STREQ(MessageTexts[135], "Temps de rendu : %03.2f s  ");
  // EXPECT_EQ compares the pointers here: the look-up must return the catalogue's own element, not
  // a copy with equal text.
  EXPECT_EQ(MessageText(67, LanguageFrench), MessageTexts[135]);
  EXPECT_EQ(MessageText(1, LanguageEnglish), MessageTexts[2]);
  EXPECT_STREQ(MessageText(67, LanguageEnglish), "Frame time : %03.2f s  ");
  EXPECT_STREQ(MessageText(68, LanguageFrench), "Temps restant : %02d:%02d:%02d  ");
  EXPECT_STREQ(MessageText(79, LanguageFrench), "Affiche le rendu pendant le calcul");
  EXPECT_STREQ(MessageText(10, LanguageEnglish),
               "You must select at least one of the render options :\nLIGHTED, SHADED, FADE, "
               "VOLUMIC HAZE, LENS FLARE\n");
}

TEST(Catalogue, FrenchTextsAreLatin1Bytes) {
  struct Case {
    int32_t Message;
    const char *Expected; // octal escapes: an independent spelling
  } cases[] = {
      {2, "Pas assez de m\351moire lib\351r\351e : %d"},
      {5, "Vous allez \351craser\nle fichier %s !\n"},
      {8, "Sauver les param\351tres"},
      {19, "Impossible de cr\351er une fenetre."},
      {26, "R\351gler"},
      {44, "Tr\351s haute"},
      {46, "Rayon d'\351chantillonnage."},
      {49, "Eclair\351"},
      {58, "Assombris les r\351gions non \351clair\351es"},
      {63, "Densit\351."},
      {66, "Pas de 'stroke' enregistr\351 !\n"},
      {76, "Editer les propri\351t\351s de l'effet de lentille"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(MessageText(c.Message, LanguageFrench), c.Expected);
  // No text holds a UTF-8 sequence: every byte above 127 stands alone.
  for (int32_t k = 0; k < MessageCount * CatalogueLanguages; ++k) {
    // Plain char may be signed, and a byte such as 0xC3 would then be negative and never equal the
    // constant.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(MessageTexts[k]);
    // Looks for 0xC3 followed by a byte from 0x80 to 0xBF, the UTF-8 form of the accented letters:
    // \351 would appear as C3 A9. Reading p[1] at the last character meets the terminating zero,
    // which does not match.
    for (; *p != 0; ++p)
      EXPECT_FALSE(*p == 0xC3 && (p[1] & 0xC0) == 0x80) << "element " << k;
  }
}

TEST(Catalogue, EmptySlotsAndOutOfRangeLookups) {
  for (int32_t m = 0; m < MessageCount; ++m) {
    // The comparison works both ways: message 0 and messages 15 to 18 must be empty, and every
    // other one must have a text in both languages.
    bool empty = m == 0 || (m >= 15 && m <= 18);
    for (int32_t language : {LanguageEnglish, LanguageFrench})
      EXPECT_EQ(MessageText(m, language)[0] == '\0', empty) << "message " << m << "/" << language;
  }
  // A number past either end gives an empty string rather than a null pointer, so a caller can
  // print the result directly.
  EXPECT_STREQ(MessageText(80, LanguageEnglish), "");
  EXPECT_STREQ(MessageText(-1, LanguageFrench), "");
  // Before any choice the language is 0: the English text is given.
  EXPECT_EQ(MessageText(13, 0), MessageTexts[26]);
  // An unknown language falls back to English just as 0 does; a null record counts as language 0.
  EXPECT_EQ(MessageText(13, 3), MessageTexts[26]);
  EXPECT_EQ(RecordMessage(nullptr, 13), MessageTexts[26]);
}

// Most tests here call ChooseLanguage on the record without PI_Open. GoogleTest builds a new
// fixture for each test, so the store and the journal start empty.
struct LanguageChoice : ::testing::Test {
  hostkit::HostSession Host{LinkedPluginEntryPoints()};
  void SetUp() override { TBUReset(); }
  void Prefer(const char *key, const char *value) {
    Host.Preferences().Set("multilanguage", key, value);
  }
};

TEST_F(LanguageChoice, FollowsThePreferencesInTheirOrder) {
  // Expected is the one-based position in the names array. An absent key takes the default sent
  // with its read, which is why "Deutsch" alone gives French: language0 is absent and defaults to
  // it. If none of the five keys matches, the result is 1.
  struct Case {
    const char *Name;
    std::vector<std::pair<const char *, const char *>> Stored;
    int32_t Expected;
  } cases[] = {
      {"nothing stored", {}, 1},
      {"Francais with a capital F", {{"prefered", "Fran\347ais"}}, 2},
      {"capital C cedilla matches nothing", {{"prefered", FrenchCapitals}}, 2},
      {"Deutsch preferred, language0 by default French", {{"prefered", "Deutsch"}}, 2},
      {"English found in language1",
       {{"prefered", "Deutsch"}, {"language0", "Deutsch"}, {"language1", "English"}},
       1},
      {"unknown preferred, language0 english",
       {{"prefered", "Klingon"}, {"language0", "english"}},
       1},
      {"language0 is compared before language1",
       {{"prefered", "Klingon"}, {"language0", "english"}, {"language1", French}},
       1},
      {"language0 French over language1 English",
       {{"prefered", "Klingon"}, {"language0", French}, {"language1", "english"}},
       2},
      {"French only in language3",
       {{"prefered", "x"},
        {"language0", "x"},
        {"language1", "x"},
        {"language2", "x"},
        {"language3", "FRAN\347AIS"}},
       2},
      {"all five unknown",
       {{"prefered", "Klingon"},
        {"language0", "Deutsch"},
        {"language1", "Italiano"},
        {"language2", "Deutsch"},
        {"language3", "Latin"}},
       1},
  };
  for (const Case &c : cases) {
    // The cases share one host, so a key left over from the case before would otherwise stand in
    // for a default.
    Host.Preferences().Clear();
    for (const auto &kv : c.Stored)
      Prefer(kv.first, kv.second);
    const char *names[] = {"english", French};
    EXPECT_EQ(ChooseLanguage(&Host.Record(), 2, names), c.Expected) << c.Name;
    EXPECT_EQ(LanguageCount, 2);
  }
}

// The scan through the names does not stop at its first match. With an empty store the wanted name
// is "english", which fits positions 1 and 3, and 3 is returned.
TEST_F(LanguageChoice, OfTwoEqualNamesTheLaterWins) {
  const char *names[] = {"english", French, "ENGLISH"};
  EXPECT_EQ(ChooseLanguage(&Host.Record(), 3, names), 3);
  EXPECT_EQ(LanguageCount, 3);
  Prefer("prefered", French);
  const char *two[] = {French, "english", French};
  EXPECT_EQ(ChooseLanguage(&Host.Record(), 3, two), 3);
}

TEST_F(LanguageChoice, ReadsFiveKeysWithTheirDefaultsAndWritesNone) {
  const char *names[] = {"english", French};
  ChooseLanguage(&Host.Record(), 2, names);
  std::vector<hostkit::JournalEntry> reads = Host.JournalOf(ServiceReadPreference);
  ASSERT_EQ(reads.size(), 5u);
  // The reading order differs from the comparing order: language1 is read before language0, but
  // language0 is compared first, as the cases above show.
  const char *keys[] = {"prefered", "language1", "language0", "language2", "language3"};
  const char *defaults[] = {"english", "espa\361ol", French, "Deutsch", "Italiano"};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(reads[k].Texts[0], std::string("multilanguage"));
    EXPECT_EQ(reads[k].Texts[1], std::string(keys[k]));
    // Text 3 is the default that goes with each read. language0 defaults to French, the others to
    // names outside this plug-in's two languages, apart from prefered with "english".
    EXPECT_EQ(reads[k].Texts[3], std::string(defaults[k]));
    EXPECT_EQ(reads[k].Words[4], 255);
  }
  EXPECT_TRUE(Host.JournalOf(ServiceWritePreference).empty());
}

TEST_F(LanguageChoice, AStoredTextFillingTheWholeBufferIsCutAtItsEnd) {
  hostkit::ReplyOverride flood;
  // 400 bytes with no terminating zero, more than the 255 each read announces. A row of e's
  // matches no name, so the choice falls back to 1.
  flood.Bytes.assign(400, 'e');
  Host.OverrideReply(ServiceReadPreference, flood);
  const char *names[] = {"english", French};
  EXPECT_EQ(ChooseLanguage(&Host.Record(), 2, names), 1);
}

TEST_F(LanguageChoice, TheChoiceIsStoredInTheRecordsDataBlock) {
  ASSERT_EQ(Host.Open(), 1);
  // Set after PI_Open, so the French found below comes from the explicit choice and not from the
  // opening.
  Prefer("prefered", French);
  EXPECT_EQ(ChoosePluginLanguage(&Host.Record()), LanguageFrench);
  EXPECT_EQ(CurrentLanguage(&Host.Record()), LanguageFrench);
  EXPECT_EQ(static_cast<PluginDataBlock *>(Host.Record().PluginData)->CurrentLanguage, 2);
  // Message 1 in French is element 1 * 2 + 1 = 3, so the look-up takes its language from the
  // record.
  EXPECT_EQ(RecordMessage(&Host.Record(), 1), MessageTexts[3]);
  // Without a data block there is nowhere to keep it, and nothing breaks.
  FilterRecord bare{};
  // The braces leave PluginData null. Setting the language on such a record, or on a null one,
  // does nothing, and reading it back gives 0, which the look-ups treat as English.
  SetCurrentLanguage(&bare, 2);
  SetCurrentLanguage(nullptr, 2);
  EXPECT_EQ(CurrentLanguage(&bare), 0);
  EXPECT_EQ(CurrentLanguage(nullptr), 0);
  Host.Close();
}

} // namespace
