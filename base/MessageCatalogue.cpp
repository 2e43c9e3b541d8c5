// The bilingual message catalogue and the language choice. The texts are
// Latin-1 bytes written as escapes; message m in language L is element
// m * 2 + L - 1. Owns LanguageCount, written by ChooseLanguage on the host's
// thread; the table itself never changes.
#include "base/MessageCatalogue.h"

#include "base/HostServices.h"
#include "base/PluginState.h"
#include "base/TextFormat.h"

// Set at the end of each ChooseLanguage call, even when no preference matched a name. Nothing in
// the lookup functions reads it; they are bounded by CatalogueLanguages.
int32_t LanguageCount = 0;

// Every text shown to the user, English then French for each message.
// Slots 0 and 15 to 18 are empty: nothing shows them.
const char *const MessageTexts[MessageCount * CatalogueLanguages] = {
    /* 0 */ "",
    "",
    /* 1 */ "Can't open file",
    "Ouverture du fichier impossible.",
    /* 2 */ "Not enough memory freed : %d",
    "Pas assez de m\xe9moire lib\xe9r\xe9"
    "e : %d",
    /* 3 */ "Too much memory freed : %d",
    "Trop de m\xe9moire lib\xe9r\xe9"
    "e : %d",
    /* 4 */ "Critical error",
    "Erreur critique.",
    /* 5 */ "You're about to overwrite\nthe file %s !\n",
    "Vous allez \xe9"
    "craser\nle fichier %s !\n",
    /* 6 */ "CONTINUE",
    "CONTINUER",
    /* 7 */ "CANCEL",
    "ANNULER",
    /* 8 */ "Save Parameters",
    "Sauver les param\xe9tres",
    /* 9 */ "Load Parameters",
    "Charger les param\xe9tres",
    /* 10 */
    "You must select at least one of the render options :\nLIGHTED, SHADED, FADE, VOLUMIC HAZE, "
    "LENS FLARE\n",
    "Vous devez selectionner au moins une des options de rendu :\nECLAIRE, OMBRE, FONDU, "
    "BROUILLARD, LENTILLE\n",
    /* 11 */ "%s V%d.%01d0",
    "%s V%d.%01d0",
    /* 12 */
    "\n\nLighting effects: edge light, shading, fade,\nvolumic haze and raytraced shadows.\n",
    "\n\nEffets de lumi\xe8re : \xe9"
    "clairage des bords, ombrage, fondu,\nbrouillard volumique et ombres en raytracing.\n",
    /* 13 */ "\n-----\nUniprocessor mode\n",
    "\n-----\nMode uniprocesseur\n",
    /* 14 */ "\n-----\n%d processors multithread mode.\n",
    "\n-----\nmode %d processeurs.\n",
    /* 15 */ "",
    "",
    /* 16 */ "",
    "",
    /* 17 */ "",
    "",
    /* 18 */ "",
    "",
    /* 19 */ "Can't create requester !",
    "Impossible de cr\xe9"
    "er une fenetre.",
    /* 20 */ "File",
    "Fichier",
    /* 21 */ "File menu",
    "Menu fichier.",
    /* 22 */ "Load",
    "Charger",
    /* 23 */ "Save",
    "Sauver",
    /* 24 */ "About Solvane",
    "A propos d'Solvane",
    /* 25 */ "Position",
    "Position",
    /* 26 */ "Set",
    "R\xe9gler",
    /* 27 */ "Set light's position.",
    "R\xe9gle la position de la lampe.",
    /* 28 */ "Path",
    "Chemin",
    /* 29 */ "source of the light's position.",
    "Source de la position de la lampe",
    /* 30 */ "Static",
    "Statique",
    /* 31 */ "Stroke",
    "Stroke",
    /* 32 */ "X Position",
    "Position X",
    /* 33 */ "Y Position",
    "Position Y",
    /* 34 */ "Strength",
    "Force",
    /* 35 */ "Strength of light.",
    "Force de la lampe.",
    /* 36 */ "Falloff",
    "Dimin.",
    /* 37 */ "Distance of falloff.",
    "Distance de diminution de l'intensit\xe9.",
    /* 38 */ "Colors",
    "Couleurs",
    /* 39 */ "Colors of lighting.",
    "Couleurs de l'\xe9"
    "clairage.",
    /* 40 */ "Quality",
    "Qualit\xe9",
    /* 41 */ "Setting for quality of rendering.",
    "Qualit\xe9 de rendu.",
    /* 42 */ "Low",
    "Basse",
    /* 43 */ "High",
    "Haute",
    /* 44 */ "Highest",
    "Tr\xe9s haute",
    /* 45 */ "Sampling",
    "Echant.",
    /* 46 */ "Sampling radius size.",
    "Rayon d'\xe9"
    "chantillonnage.",
    /* 47 */ "Raytracing",
    "Raytracing",
    /* 48 */ "Raytracing rendering flag.",
    "Drapeau de rendu en Raytracing.",
    /* 49 */ "Lighted",
    "Eclair\xe9",
    /* 50 */ "Lights opaque parts of the image.",
    "Eclaire les r\xe9gions opaques de l'image.",
    /* 51 */ "Shaded",
    "Ombr\xe9.",
    /* 52 */ "Shades the opaque parts of the image.",
    "Ombre les r\xe9gions opaques de l'image.",
    /* 53 */ "Power",
    "Puiss.",
    /* 54 */ "Shading power.",
    "Puissance d'ombrage.",
    /* 55 */ "Size",
    "Taille",
    /* 56 */ "Shadow size.",
    "Taille de l'ombrage.",
    /* 57 */ "Fade",
    "Fondu",
    /* 58 */ "Fades non lighted zones.",
    "Assombris les r\xe9gions non \xe9"
    "clair\xe9"
    "es",
    /* 59 */ "Mult.",
    "Mult.",
    /* 60 */ "Fade multiplier.",
    "Multiplicateur d'ombrage.",
    /* 61 */ "Volumic Haze",
    "Brouillard",
    /* 62 */ "Haze flag.",
    "Drapeau de brouillard.",
    /* 63 */ "Density",
    "Densit\xe9.",
    /* 64 */ "Density of the fog.",
    "Densit\xe9 du brouillard.",
    /* 65 */ "Apply",
    "Appliquer.",
    /* 66 */ "No stroke recorded !\n",
    "Pas de 'stroke' enregistr\xe9 !\n",
    /* 67 */ "Frame time : %03.2f s  ",
    "Temps de rendu : %03.2f s  ",
    /* 68 */ "Time left : %02d:%02d:%02d  ",
    "Temps restant : %02d:%02d:%02d  ",
    /* 69 */ "Renders your settings.",
    "Calcule vos param\xe9tres.",
    /* 70 */ "ERROR",
    "ERREUR",
    /* 71 */ "WARNING",
    "ATTENTION",
    /* 72 */ "Using this option may result in longer rendering times",
    "L'utilisation de cette option\npourrait allonger les temps de calcul",
    /* 73 */ "Lens Flare",
    "Lentille",
    /* 74 */ "Edit",
    "Editer",
    /* 75 */ "Enable lens flare effect",
    "Activer l'effet de lentille",
    /* 76 */ "Edit lens flare properties",
    "Editer les propri\xe9t\xe9s de l'effet de lentille",
    /* 77 */ "Cannot render",
    "Rendu impossible",
    /* 78 */ "Show rendering",
    "Montrer calcul",
    /* 79 */ "Show rendering in progress",
    "Affiche le rendu pendant le calcul",
};

namespace {

// Bytes per preference text, the terminating zero included, which is why the read below is given
// one less.
constexpr int32_t PreferenceTextSize = 256;
constexpr char LanguageSection[] = "multilanguage";

// Read in this order, each with its default.
struct LanguageKey {
  // The key is sent to the host byte for byte, so the spelling in the table is part of the lookup;
  // altering it would ask for a different entry.
  const char *Key;
  // Used twice: copied into the buffer before the call and also passed to the host as its own
  // default.
  const char *Default;
};
// A hex escape takes in every hex digit that follows it. Closing the literal after \xe7 keeps the
// 'a' of "ais" from becoming part of the escape; the same splitting is needed in the texts above.
constexpr LanguageKey LanguageKeys[5] = {
    {"prefered", "english"},
    {"language1", "espa\xf1"
                  "ol"},
    {"language0", "fran\xe7"
                  "ais"},
    {"language2", "Deutsch"},
    {"language3", "Italiano"},
};
// Positions in LanguageKeys of the texts, in the order they are compared.
constexpr int32_t CompareOrder[5] = {0, 2, 1, 3, 4};

} // namespace

// The message number is checked first and the language is then forced into range, so the index
// computed last lies within the table for any pair of arguments.
const char *MessageText(int32_t message, int32_t language) {
  if (message < 0 || message >= MessageCount) return "";
  if (language < 1 || language > CatalogueLanguages) language = LanguageEnglish;
  // Languages count from 1, hence the - 1. Message 6 in language 2 is element 6 * 2 + 2 - 1 = 13,
  // "CONTINUER"; the highest index is 79 * 2 + 2 - 1 = 159, the last of 160.
  return MessageTexts[message * CatalogueLanguages + language - 1];
}

const char *RecordMessage(const FilterRecord *record, int32_t message) {
  // CurrentLanguage gives 0 for a null record or one without a data block, and MessageText turns
  // that into English, so this works before any language has been chosen.
  return MessageText(message, CurrentLanguage(record));
}

// Works in two passes: all five preferences are read first, then compared with the offered names
// until one fits. The position returned counts from 1, not from 0.
int32_t ChooseLanguage(FilterRecord *record, int32_t count, const char *const names[]) {
  char texts[5][PreferenceTextSize];
  for (int32_t k = 0; k < 5; ++k) {
    // A host that leaves the buffer alone leaves the default text there.
    CopyText(texts[k], sizeof texts[k], LanguageKeys[k].Default);
    // The result is ignored because only the buffer matters: it holds the host's text or the
    // default copied in just before. The copy must come first, or a missing host would leave
    // uninitialised bytes to compare.
    ReadPreference(record, LanguageSection, LanguageKeys[k].Key, texts[k], LanguageKeys[k].Default,
                   PreferenceTextSize - 1);
  }
  // The answer when nothing matches. It is also returned for a count of 0, where position 1 names
  // no entry.
  int32_t answer = 1;
  bool found = false;
  // Preferences form the outer loop, so an earlier preference beats a later one wherever its name
  // stands in the list. Suppose "prefered" is "Deutsch", the rest are defaults and the names are
  // english and français: the first round finds nothing, the second compares "français" and
  // answers 2.
  for (int32_t k = 0; k < 5 && !found; ++k) {
    // CompareOrder turns the round into a table position, giving prefered, language0, language1,
    // language2, language3, although language1 is read before language0.
    const char *text = texts[CompareOrder[k]];
    // From the last name down, so that of two equal names the later wins.
    for (int32_t n = count; n >= 1 && !found; --n) {
      // A null array or a null entry is passed over but keeps its position. Only ASCII letters are
      // folded, so "Français" matches while a capital \xc7 in place of \xe7 does not.
      if (names != nullptr && names[n - 1] != nullptr &&
          EqualIgnoringAsciiCase(text, names[n - 1])) {
        answer = n;
        found = true;
      }
    }
  }
  LanguageCount = count;
  return answer;
}

int32_t ChoosePluginLanguage(FilterRecord *record) {
  // The order is tied to LanguageEnglish = 1 and LanguageFrench = 2, because the position found is
  // stored directly as the catalogue language. Swapping the names would show the wrong texts.
  static const char *const names[CatalogueLanguages] = {"english", "fran\xe7"
                                                                   "ais"};
  int32_t language = ChooseLanguage(record, CatalogueLanguages, names);
  // Without a data block this stores nothing, yet the chosen language is still returned to the
  // caller.
  SetCurrentLanguage(record, language);
  return language;
}
