// The studio's own texts (its toolbar, status line, dialogs and notices;
// the panel's texts are the plug-in's) in English and French. No state:
// the table is constant and the language is the caller's.
#pragma once

#include <string>

namespace studio {

enum class StudioLanguage { English, French };

// The text in that language: the French of an English text the table
// holds, else the English text itself (UTF-8, printf formats kept).
const char *Translate(StudioLanguage language, const char *english);

// Whether every English text has a French one whose printf conversions are
// the same; the first that has not, for the tests.
bool TranslationsMatch(std::string &mismatch);

} // namespace studio
