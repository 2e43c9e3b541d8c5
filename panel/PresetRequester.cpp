// The File popup and the host's file requester for preset files: proposes
// the directory and name used last, applies the extension rule and hands the
// chosen path to saving or loading. Owns FileMenuChoice; rewrites
// PresetDirectory and PresetFileName. Host's thread only.
#include "panel/Presets.h"

#include "base/HostServices.h"
#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "base/TextFormat.h"
#include "panel/AboutBox.h"
#include "settings/PresetPaths.h"
#include "settings/RenderSettings.h"

#include <cstring>

// The File popup's value, written by the toolbox; back to 0 after each choice.
int32_t FileMenuChoice = 0;

namespace {

enum FileMenuEntry : int32_t { FileMenuLoad = 0, FileMenuSave = 1, FileMenuAbout = 2 };

enum RequesterMessage : int32_t {
  MessageCannotOpen = 1,
  MessageSaveTitle = 8,
  MessageLoadTitle = 9,
};

constexpr size_t RequesterZeroWord0Offset = 12296;
constexpr size_t RequesterZeroWord1Offset = 12300;

// The chosen path with room for the extension.
constexpr size_t ChosenPathSize = FileRequesterPathRoom + sizeof PresetExtension;

bool EndsWithSeparator(const char *text) {
  const size_t length = std::strlen(text);
  return length > 0 && (text[length - 1] == '/' || text[length - 1] == '\\');
}

void PutWord(uint8_t *record, size_t offset, uint32_t word) {
  std::memcpy(record + offset, &word, sizeof word);
}

void FillRequesterRecord(uint8_t *requester, const FilterRecord *record, int32_t mode) {
  std::memset(requester, 0, FileRequesterRecordSize);
  const char *title = RecordMessage(record, mode == 0 ? MessageLoadTitle : MessageSaveTitle);
  // The title is a 32-bit pointer in the host's record; a wider pointer has
  // no room there and is left out.
  if (sizeof title == sizeof(uint32_t))
    std::memcpy(requester + FileRequesterTitleOffset, &title, sizeof title);
  FormatText(reinterpret_cast<char *>(requester + FileRequesterFilterOffset),
             FileRequesterFilterRoom, "*%s", PresetExtension);
  FormatText(reinterpret_cast<char *>(requester + FileRequesterPathOffset), FileRequesterPathRoom,
             "%s%s%s", PresetDirectory, EndsWithSeparator(PresetDirectory) ? "" : "/",
             PresetFileName);
  PutWord(requester, RequesterZeroWord0Offset, 0);
  PutWord(requester, RequesterZeroWord1Offset, 0);
}

// Takes the chosen path, adds the extension when it lacks it, and makes it
// the remembered directory and name. False, with nothing changed, when the
// path or a part of it does not fit where it is kept.
bool TakeChosenPath(const uint8_t *requester, char *path) {
  // A path that fills its whole room has lost its end somewhere.
  const uint8_t *chosen = requester + FileRequesterPathOffset;
  if (std::memchr(chosen, 0, FileRequesterPathRoom) == nullptr) return false;
  CopyText(path, FileRequesterPathRoom, reinterpret_cast<const char *>(chosen));
  if (!HasPresetExtension(path)) AppendText(path, ChosenPathSize, "%s", PresetExtension);
  char directory[PresetDirectorySize];
  char name[PresetFileNameSize];
  if (!SplitPresetPath(path, directory, sizeof directory, name, sizeof name)) return false;
  std::memcpy(PresetDirectory, directory, sizeof directory);
  std::memcpy(PresetFileName, name, sizeof name);
  return true;
}

} // namespace

int32_t RunPresetRequester(FilterRecord *record, int32_t mode) {
  CutToNearestExistingDirectory(PresetDirectory);

  alignas(8) uint8_t requester[FileRequesterRecordSize];
  FillRequesterRecord(requester, record, mode);
  if (PrepareFileRequester(record, requester) == 0) return 0;

  int32_t status = 0;
  if (RunFileRequester(record, requester) != 0) {
    char path[ChosenPathSize];
    if (!TakeChosenPath(requester, path)) {
      ShowMessage(record, RecordMessage(record, MessageCannotOpen));
    } else if (mode == 0) {
      status = LoadPreset(record, path);
    } else {
      status = SavePreset(record, path);
    }
  }
  ReleaseFileRequester(record, requester);
  return status;
}

int32_t SOLVANE_CDECL OnFileChosen(TBDialog *dialog, int32_t) {
  FilterRecord *record = DialogRecord(dialog);
  switch (FileMenuChoice) {
  case FileMenuLoad: RunPresetRequester(record, 0); break;
  case FileMenuSave: RunPresetRequester(record, 1); break;
  case FileMenuAbout: ShowAboutBox(record); break;
  default: break;
  }
  FileMenuChoice = 0;
  return 1;
}
