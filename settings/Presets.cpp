// Saving and loading preset files: the fourteen parameters and the ramp as
// keyed text in section "Solvane", through the host's key-file services.
// Owns no state; loading rewrites Settings in place and ends the picking.
#include "settings/Presets.h"

#include "frame/HostServices.h"
#include "frame/MessageCatalogue.h"
#include "frame/PluginState.h"
#include "frame/TextFormat.h"
#include "panel/EnablingRules.h"
#include "panel/PanelEvents.h"
#include "settings/PresetPaths.h"
#include "settings/RenderSettings.h"

#include <cstring>

namespace {

enum PresetMessage : int32_t {
  MessageCannotOpen = 1,
  MessageOverwrite = 5,
  MessageContinue = 6,
  MessageCancel = 7,
};

// The question names the file; a name of the longest kind still fits.
constexpr size_t QuestionSize = 512;
// An existing preset waits under its name with this suffix (and a number
// when that is taken) until its replacement is open.
inline constexpr const char AsideSuffix[] = ".replaced";
constexpr int32_t AsideAttempts = 100;
constexpr size_t AsidePathSize = 8192 + sizeof AsideSuffix + 2;

struct KeyFileAccess {
  FilterRecord *Record;
  int32_t Handle;
};

void ReadFromKeyFile(void *context, const char *key, char *buffer, const char *defaultText,
                     int32_t size) {
  const KeyFileAccess *file = static_cast<const KeyFileAccess *>(context);
  ReadFileKey(file->Record, file->Handle, SettingsSection, key, buffer, defaultText, size);
}

void WriteToKeyFile(void *context, const char *key, const char *value) {
  const KeyFileAccess *file = static_cast<const KeyFileAccess *>(context);
  WriteFileKey(file->Record, file->Handle, SettingsSection, key, value);
}

// Moves the existing file at path to a free name beside it; false when that
// cannot be done.
bool MoveAside(const char *path, char *aside, size_t asideSize) {
  // Room for the suffix and a two-digit number.
  if (std::strlen(path) + sizeof AsideSuffix + 2 > asideSize) return false;
  for (int32_t attempt = 0; attempt < AsideAttempts; ++attempt) {
    if (attempt == 0)
      FormatText(aside, asideSize, "%s%s", path, AsideSuffix);
    else
      FormatText(aside, asideSize, "%s%s%d", path, AsideSuffix, attempt);
    if (PresetFileExists(aside)) continue;
    return RenamePresetFile(path, aside);
  }
  return false;
}

// Puts the old file back where the new one could not be made.
void PutBack(const char *aside, const char *path) {
  RemovePresetFile(path);
  RenamePresetFile(aside, path);
}

} // namespace

int32_t SavePreset(FilterRecord *record, const char *path) {
  char aside[AsidePathSize];
  aside[0] = '\0';
  if (PresetFileExists(path)) {
    char question[QuestionSize];
    FormatText(question, sizeof question, RecordMessage(record, MessageOverwrite), PresetFileName);
    if (ConfirmChoice(CurrentFilterRecord, question, RecordMessage(record, MessageContinue),
                      RecordMessage(record, MessageCancel)) == 0)
      return 0;
    // The new file must hold only what is written below, but the old one is
    // kept until the new one exists, so a failed save loses nothing.
    if (!MoveAside(path, aside, sizeof aside)) {
      ShowMessage(record, RecordMessage(record, MessageCannotOpen));
      return 0;
    }
  }
  const int32_t handle = OpenKeyFile(record, path, 1);
  if (handle == 0) {
    if (aside[0] != '\0') PutBack(aside, path);
    ShowMessage(record, RecordMessage(record, MessageCannotOpen));
    return 0;
  }
  if (aside[0] != '\0') RemovePresetFile(aside);
  KeyFileAccess file{record, handle};
  WriteParameterKeys(record, WriteToKeyFile, &file);
  CloseKeyFile(record, handle);
  return 1;
}

int32_t LoadPreset(FilterRecord *record, const char *path) {
  EndPicking(PanelFilterRecord());
  const int32_t handle = OpenKeyFile(record, path, 0);
  if (handle == 0) {
    ShowMessage(record, RecordMessage(record, MessageCannotOpen));
    return 0;
  }
  KeyFileAccess file{record, handle};
  ReadParameterKeys(record, ReadFromKeyFile, &file);
  if (PanelDialog != nullptr) {
    RefreshPanelFlags(PanelDialog);
    TBRedisplayDialog(PanelDialog);
  }
  CloseKeyFile(record, handle);
  return 1;
}
