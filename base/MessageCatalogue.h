// The bilingual message catalogue (Latin-1 texts, fetched by number in the
// current language) and the language choice from the host's preferences.
// Owns LanguageCount, written on the host's thread by ChooseLanguage.
#pragma once

#include "platform/interface/HostInterface.h"

constexpr int32_t MessageCount = 80;
constexpr int32_t LanguageEnglish = 1;
constexpr int32_t LanguageFrench = 2;
// Languages the catalogue holds, in the order of MessageTexts.
constexpr int32_t CatalogueLanguages = 2;

// The catalogue: message m in language L (1 or 2) is element
// m * CatalogueLanguages + L - 1.
extern const char *const MessageTexts[MessageCount * CatalogueLanguages];

// Number of language names offered at the last choice; 0 before any.
extern int32_t LanguageCount;

// The text of a message in a language (1 … CatalogueLanguages). Never null:
// an unknown number gives "", a language out of range (0 before the first
// choice) gives English.
const char *MessageText(int32_t message, int32_t language);

// The text of a message in the record's CurrentLanguage.
const char *RecordMessage(const FilterRecord *record, int32_t message);

// Chooses among names[0 … count-1] from the "multilanguage" preferences;
// returns a position 1 … count and sets LanguageCount.
int32_t ChooseLanguage(FilterRecord *record, int32_t count, const char *const names[]);

// The choice both callers make, "english" and "français", stored in the
// record's CurrentLanguage; returns it.
int32_t ChoosePluginLanguage(FilterRecord *record);
