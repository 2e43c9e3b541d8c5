// solvane about / panel: the About box's text, and the panel's items with
// their labels in the chosen language, their values and which are disabled.
// State: only locals.
#include "tools/Commands.h"
#include "tools/TerminalText.h"

#include "tools/ToolSession.h"

#include <cstdio>

namespace solvanetool {
namespace {

const char *KindName(int32_t kind) {
  switch (kind) {
  case TBUKindButton: return "button";
  case TBUKindCheckBox: return "check box";
  case TBUKindIntBox: return "integer box";
  case TBUKindDoubleBox: return "real box";
  case TBUKindPopup: return "popup";
  default: return "item";
  }
}

// Width is counted in terminal columns through DisplayWidth, not in bytes. A text at or past the
// width still gets one space, so neighbouring columns never run together, and testing that first
// keeps the unsigned subtraction from wrapping. For width 12, "integer box" (11 columns) gets one
// space and "popup" gets seven.
std::string Padded(const std::string &utf8, size_t width) {
  const size_t shown = DisplayWidth(utf8);
  return shown >= width ? utf8 + " " : utf8 + std::string(width - shown, ' ');
}

// What sets the item from the command line.
const char *KeyOfItem(int32_t item) {
  // The settings table is searched first; the switch serves items it lacks, which are set by an
  // option rather than a key. Items 2 and 3 share one option.
  for (const SettingItem &setting : SettingItems)
    if (setting.Item == item) return setting.Key;
  switch (item) {
  case 2:
  case 3: return "--light";
  case 19: return "--gradient";
  case 50: return "--preset";
  default: return "";
  }
}

} // namespace

int RunAbout(const ToolOptions &options) {
  ToolSession session;
  int status =
      StartSession(options, hostkit::HostImage::Filled(256, 256), PreferenceUse::ReadOnly, session);
  // A negative status means go on; zero or more is the exit status to return. The session is ended
  // even when starting it failed.
  if (status >= 0) {
    EndSession(session, false);
    return status;
  }
  session.Host->About();
  std::printf("%s\n", LatinForTerminal(TBULastAboutText()).c_str());
  EndSession(session, false);
  return ExitDone;
}

int RunPanel(const ToolOptions &options) {
  ToolSession session;
  int status =
      StartSession(options, hostkit::HostImage::Filled(640, 480), PreferenceUse::ReadOnly, session);
  // The options are applied before the listing, so the values and the disabled marks show the
  // panel as this command line leaves it.
  if (status < 0) status = ApplyOptionsThroughPanel(options, session);
  if (status >= 0) {
    EndSession(session, false);
    return status;
  }
  TBDialog *panel = session.Host->Panel();
  std::printf("%s\n", LatinForTerminal(TBUDialogTitle(panel)).c_str());
  const int32_t count = TBUItemCount(panel);
  for (int32_t i = 0; i < count; ++i) {
    TBUItemInfo info{};
    if (TBUItemAt(panel, i, &info) == 0 || info.Kind == TBUKindFrame) continue;
    // The label falls back from Label to Title to Text, an empty string counting as absent.
    std::string label = info.Label != nullptr ? info.Label : "";
    if (label.empty() && info.Title != nullptr) label = info.Title;
    if (label.empty() && info.Text != nullptr) label = info.Text;
    char value[256] = "";
    if (info.Kind != TBUKindButton) TBUItemValueText(panel, info.Item, value, sizeof value);
    std::string shown = LatinForTerminal(value);
    // A button has no value, so its text stands in brackets instead. When the label already came
    // from Text the two are equal and the column stays blank, which avoids printing the same words
    // twice.
    if (info.Kind == TBUKindButton && info.Text != nullptr && *info.Text != '\0' &&
        info.Text != label)
      shown = "[" + LatinForTerminal(info.Text) + "]";
    if (info.Unit != nullptr && *info.Unit != '\0') shown += " " + LatinForTerminal(info.Unit);
    std::printf("%3d  %s%s%s%s%s\n", info.Item, Padded(KindName(info.Kind), 12).c_str(),
                Padded(LatinForTerminal(label), 16).c_str(), Padded(shown, 14).c_str(),
                Padded(KeyOfItem(info.Item), 15).c_str(),
                (info.Flags & DisabledFlag) != 0 ? "disabled" : "");
  }
  EndSession(session);
  return ExitDone;
}

} // namespace solvanetool
