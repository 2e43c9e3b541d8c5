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
// The new content is written under the preset's name with this suffix (and
// a number when that is taken), read back whole, and only then put under
// the name itself, replacing the old file in one step.
inline constexpr const char TemporarySuffix[] = ".solvane-new";
constexpr int32_t TemporaryAttempts = 100;
// A temporary left this long ago was left by a save that never finished:
// no save takes minutes.
constexpr int32_t StaleTemporarySeconds = 600;
constexpr size_t TemporaryPathSize = 8192 + sizeof TemporarySuffix + 2;
// Room for any value read back: the ramp's text is the longest.
constexpr int32_t ReadBackSize = 10240;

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

// Compares each entry that would be written with what the file holds.
struct ReadBackCheck {
  KeyFileAccess File;
  bool Same;
  char Buffer[ReadBackSize];
};

void CompareWithKeyFile(void *context, const char *key, const char *value) {
  ReadBackCheck *check = static_cast<ReadBackCheck *>(context);
  if (!check->Same) return;
  // A default no value can be: a missing entry never passes for a written one.
  check->Buffer[0] = '\0';
  ReadFileKey(check->File.Record, check->File.Handle, SettingsSection, key, check->Buffer, "\x01",
              ReadBackSize - 1);
  check->Buffer[ReadBackSize - 1] = '\0';
  check->Same = std::strcmp(check->Buffer, value) == 0;
}

// The fifteen entries into the key file at path through the host. The
// host's replies say nothing of whether its writes reached the disk: the
// file is opened again and every entry read back; true only when all are
// there as written.
bool WriteWholePreset(FilterRecord *record, const char *path) {
  const int32_t handle = OpenKeyFile(record, path, 1);
  if (handle == 0) return false;
  KeyFileAccess file{record, handle};
  WriteParameterKeys(record, WriteToKeyFile, &file);
  CloseKeyFile(record, handle);
  ReadBackCheck check;
  check.File = KeyFileAccess{record, OpenKeyFile(record, path, 0)};
  if (check.File.Handle == 0) return false;
  check.Same = true;
  WriteParameterKeys(record, CompareWithKeyFile, &check);
  CloseKeyFile(record, check.File.Handle);
  return check.Same;
}

// A fresh empty file beside path, with the suffix and a number, made here
// so that no other save and no link can share it; temporaries that a save
// ended midway left long ago are removed on the way. False when the folder
// takes no new file.
bool MakeTemporaryBeside(const char *path, char *name, size_t nameSize) {
  // Room for the suffix and a two-digit number.
  if (std::strlen(path) + std::strlen(TemporarySuffix) + 3 > nameSize) return false;
  for (int32_t attempt = 0; attempt < TemporaryAttempts; ++attempt) {
    if (attempt == 0)
      FormatText(name, nameSize, "%s%s", path, TemporarySuffix);
    else
      FormatText(name, nameSize, "%s%s%d", path, TemporarySuffix, attempt);
    if (PresetFileOlderThan(name, StaleTemporarySeconds)) RemovePresetFile(name);
    if (CreateFreshPresetFile(name)) return true;
    if (!PresetFileExists(name)) return false; // not taken: the folder refuses
  }
  return false;
}

// Writes bytes over the existing file at path, for a folder that lets a
// file be made but not put over another's (a sticky folder) or takes no
// new file at all. The old content is held and written back when the new
// one cannot be written whole.
bool OverwriteKeepingOld(const char *path, const PresetBytes &made) {
  PresetBytes old;
  if (!ReadPresetBytes(path, &old)) return false;
  const bool written = WritePresetBytesInPlace(path, made) && FlushPresetFile(path);
  if (!written) WritePresetBytesInPlace(path, old);
  ReleasePresetBytes(&old);
  return written;
}

// In a folder that takes no new file: the host writes the file itself in
// place, emptied first (it keeps the entries already in a file it writes,
// and the file must hold only the fifteen), the old content held and
// written back unless the new one reads back whole.
bool ReplaceInPlace(FilterRecord *record, const char *path) {
  PresetBytes old;
  if (!ReadPresetBytes(path, &old)) return false;
  const PresetBytes empty;
  const bool written = WritePresetBytesInPlace(path, empty) && WriteWholePreset(record, path) &&
                       FlushPresetFile(path);
  if (!written) WritePresetBytesInPlace(path, old);
  ReleasePresetBytes(&old);
  return written;
}

// The whole temporary under path: renamed over it in one step, or, where
// the folder forbids that, its bytes written over the old file.
bool PutInPlace(const char *temporary, const char *path, bool replacing) {
  if (ReplacePresetFile(temporary, path)) return true;
  if (!replacing) return false;
  PresetBytes made;
  if (!ReadPresetBytes(temporary, &made)) return false;
  const bool written = made.Size > 0 && OverwriteKeepingOld(path, made);
  ReleasePresetBytes(&made);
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
  if (kind == PresetPathKind::RegularFile) {
    char question[QuestionSize];
    FormatText(question, sizeof question, RecordMessage(record, MessageOverwrite), PresetFileName);
    if (ConfirmChoice(CurrentFilterRecord, question, RecordMessage(record, MessageContinue),
                      RecordMessage(record, MessageCancel)) == 0)
      return 0;
  }
  // The new file holds only what is written here, and the name holds the
  // old preset until the new one is whole on the disk: a full disk, a
  // failed write or a save ended midway loses nothing.
  char temporary[TemporaryPathSize];
  if (!MakeTemporaryBeside(path, temporary, sizeof temporary)) {
    if (kind == PresetPathKind::RegularFile && ReplaceInPlace(record, path)) return 1;
    ShowMessage(record, RecordMessage(record, MessageCannotOpen));
    return 0;
  }
  if (!WriteWholePreset(record, temporary) || !FlushPresetFile(temporary) ||
      !PutInPlace(temporary, path, kind == PresetPathKind::RegularFile)) {
    RemovePresetFile(temporary);
    ShowMessage(record, RecordMessage(record, MessageCannotOpen));
    return 0;
  }
  // Gone once renamed; left only where its bytes were copied.
  RemovePresetFile(temporary);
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
