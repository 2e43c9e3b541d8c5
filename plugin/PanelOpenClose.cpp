// Opening and closing the control panel: PI_Parameters refills Settings from
// the preference store and opens (or raises) the panel, its close callback
// writes everything back, and PI_Open reopens a panel that was left open.
// Writes PanelDialog and CurrentFilterRecord; host's thread only.
#include "plugin/PanelOpenClose.h"

#include "base/HostServices.h"
#include "base/MessageCatalogue.h"
#include "base/PluginState.h"
#include "base/TextFormat.h"
#include "panel/PanelEvents.h"
#include "panel/PanelLayout.h"
#include "plugin/EntryPoints.h"
#include "plugin/FrameMemory.h"
#include "settings/RenderSettings.h"

#include <cstring>

namespace {

constexpr int32_t MessageCannotCreatePanel = 19;
// The toolbox places a panel of its own accord when no position is stored.
constexpr int32_t DialogFlagsUnplaced = 16;
constexpr int32_t KeySize = 255;
constexpr int32_t TitleSize = 64;
inline constexpr const char NoPosition[] = "none";

void ReadFromPreferences(void *context, const char *key, char *buffer, const char *defaultText,
                         int32_t size) {
  ReadPreference(static_cast<FilterRecord *>(context), SettingsSection, key, buffer, defaultText,
                 size);
}

void WriteToPreferences(void *context, const char *key, const char *value) {
  WritePreference(static_cast<FilterRecord *>(context), SettingsSection, key, value);
}

// One panel coordinate; a stored "none" lets the toolbox place the panel.
void ReadPanelPosition(FilterRecord *record, const char *key, int32_t *coordinate, int32_t *flags) {
  char text[KeySize + 1] = "";
  ReadPreference(record, SettingsSection, key, text, NoPosition, KeySize);
  if (std::strcmp(text, NoPosition) == 0)
    *flags = DialogFlagsUnplaced;
  else
    *coordinate = ParseDecimalInteger(text);
}

void WriteIntegerPreference(FilterRecord *record, const char *key, int32_t value) {
  char text[16];
  FormatText(text, sizeof text, "%d", value);
  WritePreference(record, SettingsSection, key, text);
}

void WritePositionPreference(FilterRecord *record, const char *key, double value) {
  char text[400]; // "%.2lf" of any real
  FormatText(text, sizeof text, "%.2lf", value);
  WritePreference(record, SettingsSection, key, text);
}

} // namespace

extern "C" int32_t SOLVANE_CDECL PI_Parameters(FilterRecord *record, int32_t) {
  ChoosePluginLanguage(record);
  if (PanelDialog != nullptr && PanelDialog->Window != 0) {
    RaisePanelWindow(record, PanelDialog->Window);
    return 1;
  }

  int32_t x = 0, y = 0, flags = 0;
  ReadPanelPosition(record, "WIN_X", &x, &flags);
  ReadPanelPosition(record, "WIN_Y", &y, &flags);
  ReadParameterKeys(record, ReadFromPreferences, record);
  // Every opening starts with the light at the image's centre.
  if (record != nullptr && record->Image != nullptr) {
    Settings.LightX = static_cast<double>(record->Image->Width / 2);
    Settings.LightY = static_cast<double>(record->Image->Height / 2);
  }
  ReadPreference(record, SettingsSection, "PATH", PresetDirectory, "", PresetDirectorySize - 1);
  ReadPreference(record, SettingsSection, "FILENAME", PresetFileName, "", PresetFileNameSize - 1);
  CurrentFilterRecord = record;

  if (PanelDialog == nullptr) {
    const int32_t major = record != nullptr ? record->PluginVersionMajor : 0;
    const int32_t minor = record != nullptr ? record->PluginVersionMinor : 0;
    char title[TitleSize];
    FormatText(title, sizeof title, "%s V%d.%02d", PluginNameText, major, minor);
    TBCreateDialog(record, &PanelDialog, x, y, PanelWidth, PanelHeight, flags, title, BuildPanel, 0,
                   OnPanelClosed);
    if (PanelDialog == nullptr) {
      ShowMessage(record, RecordMessage(record, MessageCannotCreatePanel));
      return 0;
    }
  }
  TBDisplayDialog(PanelDialog);
  return 1;
}

int32_t SOLVANE_CDECL OnPanelClosed(TBDialog *dialog, int32_t x, int32_t y, int32_t, int32_t,
                                    int32_t flag) {
  // Taken before the dialog record goes away with the panel.
  FilterRecord *record = DialogRecord(dialog);
  EndPicking(record);
  TBDestroyAllDialogs(record);
  PanelDialog = nullptr;
  FreeFrameMemoryUnlessInUse();

  WriteIntegerPreference(record, "WIN_X", x);
  WriteIntegerPreference(record, "WIN_Y", y);
  WritePositionPreference(record, "X", Settings.LightX);
  WritePositionPreference(record, "Y", Settings.LightY);
  WriteParameterKeys(record, WriteToPreferences, record);
  WritePreference(record, SettingsSection, "PATH", PresetDirectory);
  WritePreference(record, SettingsSection, "FILENAME", PresetFileName);
  WritePreference(record, SettingsSection, "WASOPEN", flag != 0 ? "YES" : "NO");
  return 1;
}

void ReopenPanelIfWasOpen(FilterRecord *record) {
  char text[KeySize + 1] = "";
  ReadPreference(record, SettingsSection, "WASOPEN", text, "NO", KeySize);
  if (EqualIgnoringAsciiCase(text, "yes")) PI_Parameters(record, 0);
}
