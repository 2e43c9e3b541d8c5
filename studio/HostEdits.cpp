// The host thread's side of undo and redo, the reset to the plug-in's
// defaults, the host's colour range from the gradient editor, the ramp the
// plug-in holds as a range, and the command line that reproduces a render.
// State: the HostSide's history, ranges and command, host thread only.
#include "studio/HostSide.h"

#include "hostkit/SettingItems.h"
#include "studio/StudioFiles.h"

#include "platform/toolbox/ToolboxUser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace studio {
namespace {

constexpr const char *PluginSection = "Solvane";
constexpr const char *StudioSection = "Studio";

// Keys of the plug-in's section that are not settings: a reset keeps them.
bool KeptByReset(const std::string &key) {
  for (const char *kept : {"WIN_X", "WIN_Y", "PATH", "FILENAME", "WASOPEN"})
    if (hostkit::SameIgnoringCase(key, kept)) return true;
  return false;
}

std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// One word for a POSIX shell: quoted unless it holds only safe characters.
std::string ShellWord(const std::string &word) {
  bool plain = !word.empty();
  for (unsigned char c : word)
    plain = plain && (std::isalnum(c) || std::strchr("_./,=@%+-:#", c) != nullptr);
  if (plain && word[0] != '#') return word;
  std::string quoted = "'";
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

hostkit::ColourRange WhiteRange() { return hostkit::ColourRange(256, {255, 255, 255, 255}); }

} // namespace

EditState HostSide::CurrentEdits() const {
  EditState state;
  state.Gradient = RampText;
  TBDialog *panel = Host ? Host->Panel() : nullptr;
  if (panel == nullptr) return state;
  const int32_t count = TBUItemCount(panel);
  for (int32_t i = 0; i < count; ++i) {
    TBUItemInfo info{};
    if (TBUItemAt(panel, i, &info) == 0) continue;
    if ((info.Kind == TBUKindIntBox || info.Kind == TBUKindCheckBox ||
         (info.Kind == TBUKindPopup && (info.Title == nullptr || *info.Title == '\0'))) &&
        info.IntValue != nullptr)
      state.Values[info.Item] = std::to_string(*info.IntValue);
    else if (info.Kind == TBUKindDoubleBox && info.DoubleValue != nullptr)
      state.Values[info.Item] = Number(*info.DoubleValue);
  }
  return state;
}

void HostSide::RecordEdit() {
  if (!Host || GestureOpen || Host->PickingActive()) return;
  Edits.Record(CurrentEdits());
}

void HostSide::PlayBack(const EditState &target) {
  TBDialog *panel = Host ? Host->Panel() : nullptr;
  if (panel == nullptr) return;
  auto kindOf = [&](int32_t item) {
    TBUItemInfo info{};
    return TBUFindItem(panel, item, &info) != 0 ? info.Kind : 0;
  };
  // Boxes, then ticks and choices (which enable boxes), then the boxes they
  // enabled: whichever way a step goes, each value is typed while its box
  // takes it.
  auto typeBoxes = [&] {
    const EditState now = CurrentEdits();
    for (const auto &[item, value] : target.Values) {
      const int32_t kind = kindOf(item);
      auto held = now.Values.find(item);
      if ((kind == TBUKindIntBox || kind == TBUKindDoubleBox) &&
          (held == now.Values.end() || held->second != value))
        Host->UserType(item, value);
    }
  };
  typeBoxes();
  const EditState now = CurrentEdits();
  for (const auto &[item, value] : target.Values) {
    auto held = now.Values.find(item);
    if (held != now.Values.end() && held->second == value) continue;
    const int32_t number = std::atoi(value.c_str());
    const int32_t kind = kindOf(item);
    if (kind == TBUKindCheckBox) Host->UserCheck(item, number);
    if (kind == TBUKindPopup) Host->UserChoosePopupValue(item, number);
  }
  typeBoxes();
  if (target.Gradient != RampText && !target.Gradient.empty()) {
    // The plug-in takes the step's ramp from the host's range, which then
    // goes back to the one the editor holds.
    hostkit::ColourRange range;
    std::string error;
    if (hostkit::ParseGradient(target.Gradient, range, error)) {
      Host->SetColourRange(range);
      Host->UserClick(ItemColors);
      Host->SetColourRange(HostRange);
      SetRampRange(range);
    }
  }
  Edits.ReplaceCurrent(CurrentEdits());
}

void HostSide::Undo() {
  if (auto step = Edits.Undo()) PlayBack(*step);
}

void HostSide::Redo() {
  if (auto step = Edits.Redo()) PlayBack(*step);
}

void HostSide::ResetToDefaults() {
  if (!Host) return;
  if (Host->Panel() != nullptr) Host->UserClosePanel(1);
  hostkit::IniStore &store = Host->Preferences();
  for (const auto &[key, value] : store.Entries(PluginSection))
    if (!KeptByReset(key)) store.Remove(PluginSection, key);
  // Without a stored ramp the plug-in takes the host's range: white, the
  // range a host starts with.
  HostRange = WhiteRange();
  Host->SetColourRange(HostRange);
  Host->Parameters();
  Host->PumpMessages();
  SetRampRange(HostRange);
  RecordEdit();
}

void HostSide::SetGradient(const std::string &text) {
  if (!Host) return;
  hostkit::ColourRange range;
  std::string error;
  if (!hostkit::ParseGradient(text, range, error)) {
    Tell(error);
    return;
  }
  EditorGradient = text;
  HostRange = range;
  Host->SetColourRange(HostRange);
  Host->Preferences().Set(StudioSection, "GRADIENT", text);
  if (Host->UserClick(ItemColors) != 0) SetRampRange(HostRange);
}

void HostSide::SetRampRange(const hostkit::ColourRange &range) {
  RampRange = range;
  RampText = hostkit::FormatGradient(range);
}

void HostSide::RampFromText(const std::string &text) {
  // The ramp text lists each entry's red, green, blue and alpha in three
  // digits, colours premultiplied by alpha (truncated). The straight colour
  // ceil(p × 255 / a) premultiplies back to p exactly, so the range found
  // gives the very same ramp through the Colors button.
  if (text.size() != 3072) {
    SetRampRange(HostRange);
    return;
  }
  hostkit::ColourRange range(256);
  for (size_t i = 0; i < 256; ++i) {
    int32_t channels[4];
    for (size_t c = 0; c < 4; ++c) {
      int32_t value = 0;
      for (size_t d = 0; d < 3; ++d) {
        const char digit = text[12 * i + 3 * c + d];
        if (digit < '0' || digit > '9') break;
        value = value * 10 + (digit - '0');
      }
      channels[c] = value & 255;
    }
    const int32_t alpha = channels[3];
    for (size_t c = 0; c < 3; ++c)
      range[i][c] =
          alpha == 0 ? 0 : uint8_t(std::min(255, (channels[c] * 255 + alpha - 1) / alpha));
    range[i][3] = uint8_t(alpha);
  }
  SetRampRange(range);
}

void HostSide::LoadPreset(const std::string &path) {
  if (!Host || Host->Panel() == nullptr) return;
  Host->QueueRequesterPath(path);
  RequesterMode = 0;
  Host->UserChoosePopupValue(ItemFileMenu, 0);
  RampFromPreset(path);
}

void HostSide::RampFromPreset(const std::string &path) {
  hostkit::IniStore preset;
  if (preset.LoadFile(path)) RampFromText(preset.Get(PluginSection, "COLORS"));
}

std::string HostSide::BuildCommand() {
  if (!Host || Frames.empty()) return "";
  TBDialog *panel = Host->Panel();
  std::string command = ShellWord(ToolBesideStudio()) + " render";
  for (const std::string &path : Paths) {
    std::error_code code;
    const std::filesystem::path absolute = std::filesystem::absolute(path, code);
    command += " " + ShellWord(code ? path : absolute.string());
  }
  command += " -o " + ShellWord(Frames.size() > 1 ? SequenceOutputFolder(Paths[0])
                                                  : SingleOutputPath(Paths[0]));
  for (const hostkit::SettingItem &setting : hostkit::SettingItems) {
    TBUItemInfo info{};
    if (panel == nullptr || TBUFindItem(panel, setting.Item, &info) == 0) continue;
    std::string value;
    if (info.Kind == TBUKindDoubleBox && info.DoubleValue != nullptr)
      value = Number(*info.DoubleValue);
    else if (info.IntValue != nullptr)
      value = std::to_string(*info.IntValue);
    if (value.empty() || value == setting.Default) continue;
    command += " --set " + std::string(setting.Key) + "=" + value;
  }
  if (ItemInt(ItemPath) != 1) {
    TBUItemInfo x{}, y{};
    if (panel != nullptr && TBUFindItem(panel, ItemLightX, &x) != 0 &&
        TBUFindItem(panel, ItemLightY, &y) != 0 && x.DoubleValue && y.DoubleValue)
      command += " --light " + Number(*x.DoubleValue) + "," + Number(*y.DoubleValue);
  }
  if (!PluginPath.empty()) command += " --plugin " + ShellWord(PluginPath);
  if (RampRange != WhiteRange()) command += " --gradient " + ShellWord(RampText);
  if (ItemInt(ItemPath) == 1 && !Stroke.empty()) {
    // A drawn stroke has no file yet: it is written beside the studio's
    // preference store, under a name made from its points.
    std::string path = StrokePath;
    if (path.empty()) {
      const std::filesystem::path folder = std::filesystem::path(StoreFolder) / "strokes";
      std::error_code code;
      std::filesystem::create_directories(folder, code);
      size_t hash = 1469598103934665603ull;
      for (const hostkit::StrokePoint &point : Stroke)
        hash = (hash ^ std::hash<double>()(point.X) ^ (std::hash<double>()(point.Y) << 1)) *
               1099511628211ull;
      path = (folder / ("stroke-" + std::to_string(hash % 1000000007ull) + ".txt")).string();
      std::string error;
      if (!WriteStrokeFile(path, Stroke, error)) Tell(error);
    }
    command += " --stroke " + ShellWord(path);
  }
  return command;
}

void HostSide::CopyCommand() {
  Command = BuildCommand();
  ++CommandVersion;
}

} // namespace studio
