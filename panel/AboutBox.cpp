// ShowAboutBox: the plug-in's name and version, the credits and the
// processor mode, in the language of the host's preferences. Owns no state.
#include "panel/AboutBox.h"

#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "base/TextFormat.h"

namespace {

constexpr int32_t MessageTitle = 11;
constexpr int32_t MessageCredits = 12;
constexpr int32_t MessageUniprocessor = 13;
constexpr int32_t MessageMultiprocessor = 14;

// Room for the longest name the record holds and every message after it.
constexpr size_t AboutTextSize = 1024;

} // namespace

int32_t ShowAboutBox(FilterRecord *record) {
  if (record == nullptr) return 0;
  ChoosePluginLanguage(record);
  // The host owns the name field: take it only up to the field's end.
  char name[sizeof record->PluginName];
  CopyText(name, sizeof name, "");
  for (size_t i = 0; i + 1 < sizeof name && record->PluginName[i] != '\0'; ++i) {
    name[i] = record->PluginName[i];
    name[i + 1] = '\0';
  }
  char text[AboutTextSize];
  FormatText(text, sizeof text, RecordMessage(record, MessageTitle), name,
             record->PluginVersionMajor,
             static_cast<int32_t>((static_cast<int64_t>(record->PluginVersionMinor) + 9) / 10));
  AppendText(text, sizeof text, "%s", RecordMessage(record, MessageCredits));
  if (ProcessorCount == 1)
    AppendText(text, sizeof text, "%s", RecordMessage(record, MessageUniprocessor));
  else
    AppendText(text, sizeof text, RecordMessage(record, MessageMultiprocessor), ProcessorCount);
  return TBAboutBox(record, text);
}
