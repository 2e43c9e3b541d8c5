// Saving and loading preset files: the fourteen parameters and the ramp as
// keyed text in section "Solvane", through the host's key-file services.
// Owns no state; loading rewrites Settings in place and ends the picking.
#include "panel/Presets.h"

#include "base/HostServices.h"
#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "base/TextFormat.h"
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
// The new content waits under this suffix where the old file must be
// rewritten in place.
inline constexpr const char TemporarySuffix[] = ".new";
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

// A name beside path with the suffix (and a number when that is taken)
// that no file has; false when there is none.
bool FreeNameBeside(const char *path, const char *suffix, char *name, size_t nameSize) {
  // Room for the suffix and a two-digit number.
  if (std::strlen(path) + std::strlen(suffix) + 3 > nameSize) return false;
  for (int32_t attempt = 0; attempt < AsideAttempts; ++attempt) {
    if (attempt == 0)
      FormatText(name, nameSize, "%s%s", path, suffix);
    else
      FormatText(name, nameSize, "%s%s%d", path, suffix, attempt);
    if (!PresetFileExists(name)) return true;
  }
  return false;
}

// Moves the existing file at path to a free name beside it; false when that
// cannot be done.
bool MoveAside(const char *path, char *aside, size_t asideSize) {
  if (!FreeNameBeside(path, AsideSuffix, aside, asideSize)) return false;
  if (RenamePresetFile(path, aside)) return true;
  aside[0] = '\0';
  return false;
}

// Puts the old file back where the new one could not be made.
void PutBack(const char *aside, const char *path) {
  RemovePresetFile(path);
  RenamePresetFile(aside, path);
}

// The fifteen entries into a new key file at path; false when the host
// cannot open it.
bool WritePresetFile(FilterRecord *record, const char *path) {
  const int32_t handle = OpenKeyFile(record, path, 1);
  if (handle == 0) return false;
  KeyFileAccess file{record, handle};
  WriteParameterKeys(record, WriteToKeyFile, &file);
  CloseKeyFile(record, handle);
  return true;
}

// The host's write landed when the file holds something: a preset is never
// empty.
bool ReadWrittenPreset(const char *path, PresetBytes *bytes) {
  if (ReadPresetBytes(path, bytes) && bytes->Size > 0) return true;
  ReleasePresetBytes(bytes);
  return false;
}

// Writes the preset over path in place, for a directory that does not let
// the old file be set aside. The old content is held until the new one is
// in the file. The new content is made first in a temporary file beside it
// when the directory lets one be created, otherwise by the host in place.
bool ReplaceInPlace(FilterRecord *record, const char *path) {
  PresetBytes old;
  if (!ReadPresetBytes(path, &old)) return false;
  bool written = false;
  char temporary[AsidePathSize];
  if (FreeNameBeside(path, TemporarySuffix, temporary, sizeof temporary)) {
    if (WritePresetFile(record, temporary)) {
      PresetBytes made;
      if (ReadWrittenPreset(temporary, &made)) {
        written = WritePresetBytesInPlace(path, made);
        ReleasePresetBytes(&made);
        if (!written) WritePresetBytesInPlace(path, old);
      }
      RemovePresetFile(temporary);
      ReleasePresetBytes(&old);
      return written;
    }
    // The host may have made the file before refusing it.
    RemovePresetFile(temporary);
  }
  // The host keeps the entries already in a file it writes: it is emptied
  // first, so that the file holds only the fifteen.
  const PresetBytes empty;
  if (WritePresetBytesInPlace(path, empty) && WritePresetFile(record, path)) {
    PresetBytes made;
    written = ReadWrittenPreset(path, &made);
    ReleasePresetBytes(&made);
  }
  if (!written) WritePresetBytesInPlace(path, old);
  ReleasePresetBytes(&old);
  return written;
}

} // namespace

int32_t SavePreset(FilterRecord *record, const char *path) {
  const PresetPathKind kind = KindOfPresetPath(path);
  // Only a file is ever replaced: a directory or a device of that name is
  // left as it is.
  if (kind == PresetPathKind::Other) {
    ShowMessage(record, RecordMessage(record, MessageCannotOpen));
    return 0;
  }
  char aside[AsidePathSize];
  aside[0] = '\0';
  if (kind == PresetPathKind::RegularFile) {
    char question[QuestionSize];
    FormatText(question, sizeof question, RecordMessage(record, MessageOverwrite), PresetFileName);
    if (ConfirmChoice(CurrentFilterRecord, question, RecordMessage(record, MessageContinue),
                      RecordMessage(record, MessageCancel)) == 0)
      return 0;
    // The new file must hold only what is written below, but the old one is
    // kept until the new one exists, so a failed save loses nothing. Setting
    // it aside is a safety measure: where the directory forbids it, the file
    // is written in place.
    if (!MoveAside(path, aside, sizeof aside)) {
      if (ReplaceInPlace(record, path)) return 1;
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
