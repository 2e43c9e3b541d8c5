// solvane preset save / show: File > Save with the requester answered by the
// given path and the overwrite question put to the terminal; and a preset
// loaded through File > Load in a session that keeps no preferences, its
// values read back from the panel's items. State: only locals.
#include "tools/Commands.h"

#include "tools/Confirm.h"
#include "tools/OutputFiles.h"
#include "tools/ToolSession.h"

#include <cstdio>
#include <filesystem>

namespace solvanetool {
namespace {

std::string WithExtension(const std::string &path) {
  // The result names the file in messages and in the WhyCannotWrite check; the requester is given
  // the path without this change. "warm" becomes "warm.light", and "warm.light" stays.
  return EndsWithLight(path) ? path : path + ".light";
}

// The ramp entry i of a stored ramp text as four numbers, in the text's order.
std::string RampEntryText(const std::string &ramp, size_t i) {
  // Each number takes three digits and each entry four numbers, so entry i starts at character 12
  // * i: entry 128 at 1536, entry 255 at 3060, ending with the 3072nd digit. std::stoi drops
  // leading zeros ("007" gives 7). The caller must have checked length and digits, since substr
  // and stoi throw otherwise.
  std::string text;
  for (size_t k = 0; k < 4; ++k)
    text += (k ? " " : "") + std::to_string(std::stoi(ramp.substr((i * 4 + k) * 3, 3)));
  return text;
}

} // namespace

int RunPresetSave(const ToolOptions &options) {
  ToolSession session;
  int status =
      StartSession(options, hostkit::HostImage::Filled(256, 256), PreferenceUse::Kept, session);
  // Options go through the panel before the save, so the preset is written from the settings they
  // leave.
  if (status < 0) status = ApplyOptionsThroughPanel(options, session);
  if (status >= 0) {
    EndSession(session, false);
    return status;
  }
  hostkit::HostSession &host = *session.Host;
  const std::string target = WithExtension(options.PresetFile);
  bool asked = false, refused = false;
  // The answer is 1 to overwrite and 0 to keep the file. The lambda records what happened in two
  // locals, because the menu call's result does not tell a refusal from a save. With Yes set
  // nobody is asked, yet asked still becomes true and the closing line says "(replaced)".
  host.SetConfirmCallback([&](const std::string &question, const std::string &first,
                              const std::string &second) -> int32_t {
    asked = true;
    if (options.Yes) return 1;
    const bool yes = AskYesNo(question, first, second);
    refused = !yes;
    return yes ? 1 : 0;
  });
  std::error_code code;
  const std::string absolute = std::filesystem::absolute(options.PresetFile, code).string();
  // Emptied here so that any message found after the menu choice belongs to the save and can be
  // taken as its failure.
  session.Messages.clear();
  // The path must be queued before the menu choice that opens the requester. If it could not be
  // made absolute, the path as typed is used.
  host.QueueRequesterPath(code ? options.PresetFile : absolute);
  if (host.UserChoosePopupValue(ItemFileMenu, 1) == 0) {
    EndSession(session, false);
    return Refuse(options.PresetFile + ": File > Save did not run");
  }
  if (!session.Messages.empty()) {
    const std::string said = TakeMessagesAsLine(session);
    const std::string why = WhyCannotWrite(target);
    EndSession(session, false);
    return Refuse(target + ": " + said + (why.empty() ? "" : " " + why));
  }
  // The session is closed before the refusal is reported, so both outcomes end it the same way. A
  // preset that was saved still gives ExitIncomplete when EndSession reports failure.
  const bool storeSaved = EndSession(session);
  if (refused) {
    std::fprintf(stderr, "solvane: %s not overwritten\n", target.c_str());
    return ExitStopped;
  }
  if (!options.Quiet)
    std::fprintf(stderr, "solvane: saved %s%s\n", target.c_str(), asked ? " (replaced)" : "");
  return storeSaved ? ExitDone : ExitIncomplete;
}

int RunPresetShow(const ToolOptions &options) {
  ToolSession session;
  ToolOptions quiet = options;
  quiet.Language.clear();
  int status =
      StartSession(quiet, hostkit::HostImage::Filled(256, 256), PreferenceUse::None, session);
  if (status < 0) status = LoadPresetThroughPanel(options.PresetFile, "", options.Quiet, session);
  if (status >= 0) {
    EndSession(session, false);
    return status;
  }
  // The file is read a second time, apart from the panel, to tell which keys it really stores. The
  // values printed below come from the panel, so a stored number outside its box's range appears
  // as the box holds it.
  hostkit::IniStore file;
  file.LoadFile(options.PresetFile);
  std::printf("%s\n", options.PresetFile.c_str());
  for (const SettingItem &setting : SettingItems) {
    TBUItemInfo info{};
    if (!FindPanelItem(session, setting.Item, info)) continue;
    char value[64] = "";
    if (setting.Kind == ItemKind::RealBox && info.DoubleValue != nullptr)
      std::snprintf(value, sizeof value, "%f", *info.DoubleValue);
    else if (info.IntValue != nullptr)
      std::snprintf(value, sizeof value, "%d", *info.IntValue);
    std::printf("  %-15s %-12s%s\n", setting.Key, value,
                file.Has("Solvane", setting.Key) ? "" : "  (not in the file: default)");
  }
  const std::string ramp = file.Get("Solvane", "COLORS");
  // 256 entries of 4 numbers of 3 digits make 3072 characters. Both tests must pass before
  // RampEntryText may cut the text up.
  if (ramp.size() == 3072 && ramp.find_first_not_of("0123456789") == std::string::npos)
    std::printf("  %-15s 256 entries of red green blue alpha, premultiplied: first %s, middle %s, "
                "last %s\n",
                "COLORS", RampEntryText(ramp, 0).c_str(), RampEntryText(ramp, 128).c_str(),
                RampEntryText(ramp, 255).c_str());
  else
    std::printf("  %-15s (%s: the ramp comes from the host's colour range)\n", "COLORS",
                ramp.empty() ? "not in the file" : "not a ramp of 3072 digits");
  // COLORS is no entry of the settings table but has had its own line above, so it is exempted
  // here, in whatever case it is spelled.
  for (const auto &entry : file.Entries("Solvane"))
    if (FindSettingItem(entry.first) == nullptr &&
        !hostkit::SameIgnoringCase(entry.first, "COLORS"))
      std::printf("  %-15s ignored: not a key of the settings\n", entry.first.c_str());
  EndSession(session, false);
  return ExitDone;
}

} // namespace solvanetool
