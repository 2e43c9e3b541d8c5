// The French of the studio's own texts, looked up by their English. No
// state: the table is constant.
#include "studio/StudioTexts.h"

#include <cstring>

namespace studio {
namespace {

struct Translation {
  const char *English, *French;
};

// UTF-8. A text not listed stays English.
constexpr Translation French[] = {
    {"Light colours", "Couleurs de la lumi\xc3\xa8re"},
    {"Where the stop sits: 0 at the light, 255 at its falloff",
     "O\xc3\xb9 est l'arr\xc3\xaat : 0 \xc3\xa0 la lumi\xc3\xa8re, 255 \xc3\xa0 sa port\xc3\xa9"
     "e"},
    {"Remove this stop", "Retirer cet arr\xc3\xaat"},
    {"Add stop", "Ajouter un arr\xc3\xaat"},
    {"Take", "Prendre"},
    {"Give this range to the Colors button: the light takes it",
     "Donner cette gamme au bouton Couleurs : la lumi\xc3\xa8re la prend"},
    {"Copied the command line that gives this render", "Ligne de commande de ce rendu copi\xc3\xa9"
                                                       "e"},
    {"Undo", "Annuler"},
    {"Redo", "R\xc3\xa9tablir"},
    {"Reset", "R\xc3\xa9initialiser"},
    {"Colours", "Couleurs"},
    {"Copy", "Copier"},
    {"Undo the last change of a setting or of the light (Ctrl+Z)",
     "Annuler le dernier changement d'un r\xc3\xa9glage ou de la lumi\xc3\xa8re (Ctrl+Z)"},
    {"Redo what was undone (Ctrl+Shift+Z, Ctrl+Y)",
     "R\xc3\xa9tablir ce qui a \xc3\xa9t\xc3\xa9 annul\xc3\xa9 (Ctrl+Maj+Z, Ctrl+Y)"},
    {"Every setting back to the plug-in's defaults (undo takes it back)",
     "Tous les r\xc3\xa9glages aux valeurs par d\xc3\xa9"
     "faut du module (Annuler les rend)"},
    {"The host's colour range, which the panel's Colors button takes",
     "La gamme de couleurs de l'h\xc3\xb4te, que prend le bouton Couleurs du panneau"},
    {"Copy the solvane render command that gives this very render (Ctrl+Shift+C)",
     "Copier la commande solvane render qui donne ce m\xc3\xaame rendu (Ctrl+Maj+C)"},
    {"The lit results are not saved. Quit without saving them?",
     "Les r\xc3\xa9sultats \xc3\xa9"
     "clair\xc3\xa9s ne sont pas enregistr\xc3\xa9s. Quitter sans les enregistrer ?"},
    {"Quit", "Quitter"},
    {"Cancel", "Annuler"},
    {"Saved %s", "Enregistr\xc3\xa9 : %s"},
    {"Nothing opened yet", "Rien n'a encore \xc3\xa9t\xc3\xa9 ouvert"},
    {"Open a recent image or sequence", "Ouvrir une image ou une s\xc3\xa9quence r\xc3\xa9"
                                        "cente"},
    {"Close the dialog first, then drop the files again",
     "Fermez d'abord le dialogue, puis d\xc3\xa9posez \xc3\xa0 nouveau les fichiers"},
    {"Not opened: %s. The studio takes PNG images, .light presets and .txt strokes.",
     "Non ouverts : %s. Le studio prend les images PNG, les pr\xc3\xa9r\xc3\xa9glages .light "
     "et les trac\xc3\xa9s .txt."},
};

// The printf conversions of a text, in order ("%d%s").
std::string Conversions(const char *text) {
  std::string found;
  for (const char *p = std::strchr(text, '%'); p != nullptr; p = std::strchr(p + 2, '%')) {
    if (p[1] == '\0') break;
    found += p[1] == '%' ? std::string() : std::string("%") + p[1];
  }
  return found;
}

} // namespace

const char *Translate(StudioLanguage language, const char *english) {
  if (language != StudioLanguage::French) return english;
  for (const Translation &entry : French)
    if (std::strcmp(entry.English, english) == 0) return entry.French;
  return english;
}

bool TranslationsMatch(std::string &mismatch) {
  for (const Translation &entry : French)
    if (Conversions(entry.English) != Conversions(entry.French)) {
      mismatch = entry.English;
      return false;
    }
  return true;
}

} // namespace studio
