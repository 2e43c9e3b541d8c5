// The French of the studio's own texts, looked up by their English. No
// state: the table is constant.
#include "studio/StudioTexts.h"

#include <cstring>

namespace studio {
namespace {

// Finds the French for an English interface text by comparing the whole string with a constant
// table, entry after entry, and hands back the English when nothing matches. The English wording
// is therefore the key: changing a text where it is used without changing the table quietly turns
// it back into English. Some entries are printf formats, so TranslationsMatch compares what
// Conversions collects from both sides of an entry. A lookup allocates and changes nothing, and
// the pointers in the table are string literals that live as long as the program.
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
    {"Reset", "R\xc3\xa9init."},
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
    {"Pause", "Pause"},
    {"Play", "Lecture"},
    {"Play the lit frames (Space)", "Lire les images \xc3\xa9"
                                    "clair\xc3\xa9"
                                    "es (Espace)"},
    {"Playback rate, frames a second", "Vitesse de lecture, images par seconde"},
    {"fps", "i/s"},
    {"Onion", "Pelure"},
    {"Show the frames before and after faintly (O)",
     "Montrer en transparence les images d'avant et d'apr\xc3\xa8s (O)"},
    {"Frame %d", "Image %d"},
    {"Render sequence", "Rendre la s\xc3\xa9quence"},
    {"Apply to every frame; the light follows the stroke with Path = Stroke",
     "Appliquer \xc3\xa0 chaque image ; la lumi\xc3\xa8re suit le trac\xc3\xa9 avec Chemin = "
     "Trac\xc3\xa9"},
    {"Shortcuts", "Raccourcis"},
    {"Open images", "Ouvrir des images"},
    {"Save the lit image or frames", "Enregistrer l'image ou les images \xc3\xa9"
                                     "clair\xc3\xa9"
                                     "es"},
    {"Copy the command line of this render", "Copier la ligne de commande de ce rendu"},
    {"Apply", "Appliquer"},
    {"Stop the render", "Arr\xc3\xaater le rendu"},
    {"Place the light (then click on the image)",
     "Placer la lumi\xc3\xa8re (puis cliquer sur l'image)"},
    {"Live on or off", "Direct activ\xc3\xa9 ou non"},
    {"Fit the image", "Ajuster l'image"},
    {"Actual pixels", "Pixels r\xc3\xa9"
                      "els"},
    {"Split before and after", "Partager avant et apr\xc3\xa8s"},
    {"Hold to see before", "Maintenir pour voir avant"},
    {"Draw the stroke", "Dessiner le trac\xc3\xa9"},
    {"Play or pause", "Lecture ou pause"},
    {"Onion skin", "Pelure d'oignon"},
    {"These shortcuts", "Ces raccourcis"},
    {"The panel's boxes: Up and Down step, the wheel too",
     "Cases du panneau : Haut et Bas changent d'un pas, la molette aussi"},
    {"About", "\xc3\x80 propos"},
    {"Before on the left of the line, after on its right (S); hold B for before",
     "Avant \xc3\xa0 gauche de la ligne, apr\xc3\xa8s \xc3\xa0 droite (S) ; maintenir B pour "
     "avant"},
    {"Clear", "Effacer"},
    {"Draw", "Dessiner"},
    {"Draw the stroke the light follows with Path = Stroke (D)",
     "Dessiner le trac\xc3\xa9 que suit la lumi\xc3\xa8re avec Chemin = Trac\xc3\xa9 (D)"},
    {"Fit", "Ajuster"},
    {"Light %.2f, %.2f", "Lumi\xc3\xa8re %.2f, %.2f"},
    {"Live", "Direct"},
    {"Load a stroke", "Charger un trac\xc3\xa9"},
    {"Load...", "Charger..."},
    {"No image: Open... (Ctrl+O)", "Pas d'image : Ouvrir... (Ctrl+O)"},
    {"Nothing to save yet: press Apply (or turn Live on) first.",
     "Rien \xc3\xa0 enregistrer : appuyez d'abord sur Appliquer (ou activez Direct)."},
    {"OK", "OK"},
    {"Open", "Ouvrir"},
    {"Open an image, or several frames (Ctrl+O)", "Ouvrir une image, ou plusieurs images (Ctrl+O)"},
    {"Open...", "Ouvrir..."},
    {"Panel", "Panneau"},
    {"Placing the light: click on the image",
     "Placement de la lumi\xc3\xa8re : cliquez sur l'image"},
    {"Preset", "Pr\xc3\xa9r\xc3\xa9glage"},
    {"Render again after every change (L)",
     "Rendre \xc3\xa0 nouveau apr\xc3\xa8s chaque changement (L)"},
    {"Rendered in %.0f ms", "Rendu en %.0f ms"},
    {"Rendering...", "Rendu en cours..."},
    {"Replace", "Remplacer"},
    {"Save", "Enreg."},
    {"Save frames...", "Enregistrer..."},
    {"Save the lit frames into a folder", "Enregistrer les images \xc3\xa9"
                                          "clair\xc3\xa9"
                                          "es dans un dossier"},
    {"Save the lit image", "Enregistrer l'image \xc3\xa9"
                           "clair\xc3\xa9"
                           "e"},
    {"Save the lit image as PNG (Ctrl+S)", "Enregistrer l'image \xc3\xa9"
                                           "clair\xc3\xa9"
                                           "e en PNG (Ctrl+S)"},
    {"Save the stroke", "Enregistrer le trac\xc3\xa9"},
    {"Save the stroke in the format of solvane --stroke",
     "Enregistrer le trac\xc3\xa9 au format de solvane --stroke"},
    {"Save...", "Enregistrer..."},
    {"Split", "Scinder"},
    {"Stop", "Arr\xc3\xaater"},
    {"Stop the render (Escape)", "Arr\xc3\xaater le rendu (\xc3\x89"
                                 "chap)"},
    {"Stroke", "Trac\xc3\xa9"},
    {"Open an image (Ctrl+O) or drop frames on the command line",
     "Ouvrez une image (Ctrl+O) ou d\xc3\xa9posez des images sur la fen\xc3\xaatre"},
    {"before", "avant"},
    {"after", "apr\xc3\xa8s"},
    {"Export", "Exporter"},
    {"Export...", "Exporter..."},
    {"Frames by a name pattern, a sprite sheet, an animated PNG",
     "Images selon un mod\xc3\xa8le de nom, une planche de sprites, un PNG anim\xc3\xa9"},
    {"Frames", "Images"},
    {"to", "\xc3\xa0"},
    {"Each frame", "Chaque image"},
    {"The name of each frame: %04d is its number in the sequence",
     "Le nom de chaque image : %04d est son num\xc3\xa9ro dans la s\xc3\xa9quence"},
    {"Sprite sheet", "Planche"},
    {"columns", "colonnes"},
    {"Frames side by side in a row; 0: a grid as square as can be",
     "Images c\xc3\xb4te \xc3\xa0 c\xc3\xb4te par rang\xc3\xa9"
     "e ; 0 : une grille aussi carr\xc3\xa9"
     "e que possible"},
    {"Animated PNG", "PNG anim\xc3\xa9"},
    {"An animated preview at the playback rate, looping",
     "Un aper\xc3\xa7u anim\xc3\xa9 \xc3\xa0 la vitesse de lecture, en boucle"},
    {"The frames are lit with the current settings first", "Les images sont d'abord \xc3\xa9"
                                                           "clair\xc3\xa9"
                                                           "es avec les r\xc3\xa9glages actuels"},
    {"Open a PNG image or a sequence of frames (Ctrl+O), or drop them here",
     "Ouvrez une image PNG ou une suite d'images (Ctrl+O), ou d\xc3\xa9posez-les ici"},
    {"Nothing to save yet: open an image first.",
     "Rien \xc3\xa0 enregistrer : ouvrez d'abord une image."},
    {"Save every frame lit with the current settings as PNG (Ctrl+S)",
     "Enregistrer chaque image \xc3\xa9"
     "clair\xc3\xa9"
     "e avec les r\xc3\xa9glages actuels en PNG (Ctrl+S)"},
    {"Lit frames (filled); outlined: lit before the last change, rendered again when saved",
     "Images \xc3\xa9"
     "clair\xc3\xa9"
     "es (pleines) ; contour : \xc3\xa9"
     "clair\xc3\xa9"
     "es avant le dernier changement, rendues \xc3\xa0 nouveau \xc3\xa0 l'enregistrement"},
    {"%d of %d rows", "%d lignes sur %d"},
};

// The printf conversions of a text, in order ("%d%s").
std::string Conversions(const char *text) {
  // Holds the percent sign and the one character after it for each conversion, joined without
  // separators: "%d of %d rows" gives "%d%d", and "Light %.2f, %.2f" gives "%.%." because the
  // precision dot comes first.
  std::string found;
  // The search resumes two characters on, past the percent sign and its partner, so the second
  // sign of "%%" is not read as the start of another conversion.
  for (const char *p = std::strchr(text, '%'); p != nullptr; p = std::strchr(p + 2, '%')) {
    // A percent sign at the very end has no partner; stopping here also keeps p + 2 from stepping
    // past the terminating zero.
    if (p[1] == '\0') break;
    // A doubled percent sign prints a literal one and takes no argument, so it adds nothing: "50%%
    // of %s" would give just "%s".
    found += p[1] == '%' ? std::string() : std::string("%") + p[1];
  }
  // A text without conversions gives an empty string, so two plain texts compare equal.
  return found;
}

} // namespace

// The result is either a literal of the table or the caller's own pointer. It needs no freeing,
// but in the second case it lives only as long as the caller's string. Some results are used as
// printf formats, such as "Saved %s", so the arguments passed with them have to suit both columns
// of the entry.
const char *Translate(StudioLanguage language, const char *english) {
  // English needs no search: the argument already is the answer.
  if (language != StudioLanguage::French) return english;
  // The comparison is exact, down to case, dots and spaces: "Save" gives "Enreg." while "Save..."
  // gives "Enregistrer...". The first matching entry wins, so a second one with the same English
  // would not be reached. Two English texts may share one French, as "Undo" and "Cancel" both give
  // "Annuler". The scan is linear, so a text absent from the table is compared with every entry.
  for (const Translation &entry : French)
    if (std::strcmp(entry.English, english) == 0) return entry.French;
  // A text the table lacks is still shown, in English, rather than as a blank or an error.
  return english;
}

// Walks the table in order and stops at the first entry whose two columns yield different
// conversion strings. Order counts as well as number: printf arguments go by position, so a French
// text with "%s" before "%d" where the English has "%d" first would be reported.
bool TranslationsMatch(std::string &mismatch) {
  // For example "Frame %d" and "Image %d" both reduce to "%d" and pass, while "fps" and "i/s" both
  // reduce to nothing and pass too.
  for (const Translation &entry : French)
    if (Conversions(entry.English) != Conversions(entry.French)) {
      // The English text names the entry, since it is the key the entry is looked up by. mismatch
      // is written only on this path and otherwise keeps the caller's value.
      mismatch = entry.English;
      return false;
    }
  // Reached when no entry differs; an empty table would pass as well.
  return true;
}

} // namespace studio
