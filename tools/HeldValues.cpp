// NoteHeldValues: the stored texts read as the plug-in reads them, set
// beside what the panel's boxes hold after loading. State: none.
#include "tools/HeldValues.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace solvanetool {
namespace {

constexpr const char *PluginSection = "Solvane";

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The plug-in's integer conversion: blanks, a sign, digits; 0 without a
// number, clamped to 32 bits.
int32_t StoredInteger(const std::string &text) {
  size_t at = 0;
  while (at < text.size() && Blank(text[at]))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    if (value <= INT64_C(1) << 32) value = value * 10 + (text[at] - '0');
  value = negative ? -value : value;
  if (value < INT32_MIN) return INT32_MIN;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// The plug-in's "%lf" scan (blanks, a sign, a real, "nan" and "inf"
// included); false where no real begins, which leaves the field as it was.
bool StoredReal(const std::string &text, double &value) {
  size_t at = 0;
  while (at < text.size() && Blank(text[at]))
    ++at;
  if (at < text.size() && text[at] == '+' && at + 1 < text.size() && text[at + 1] != '-') ++at;
  const char *end = text.data() + text.size();
  return std::from_chars(text.data() + at, end, value).ec == std::errc();
}

} // namespace

void NoteHeldValues(ToolSession &session, const hostkit::IniStore &source, const std::string &what,
                    bool quiet) {
  if (quiet) return;
  std::string held;
  for (const SettingItem &setting : SettingItems) {
    if (!source.Has(PluginSection, setting.Key)) continue;
    TBUItemInfo info{};
    if (!FindPanelItem(session, setting.Item, info)) continue;
    const std::string text = source.Get(PluginSection, setting.Key);
    char holds[64] = "";
    if (setting.Kind == ItemKind::IntegerBox && info.IntValue != nullptr &&
        *info.IntValue != StoredInteger(text))
      std::snprintf(holds, sizeof holds, "%d", *info.IntValue);
    double stored = 0;
    if (setting.Kind == ItemKind::RealBox && info.DoubleValue != nullptr &&
        StoredReal(text, stored) && !(*info.DoubleValue == stored))
      std::snprintf(holds, sizeof holds, "%g", *info.DoubleValue);
    if (holds[0] == '\0') continue;
    held += std::string(held.empty() ? "" : ", ") + setting.Key + "=" + text + " holds " + holds +
            " (" + setting.Label + " " + setting.Values + ")";
  }
  if (!held.empty())
    std::fprintf(stderr,
                 "solvane: note: %s: values outside the panel's boxes are held to them: %s\n",
                 what.c_str(), held.c_str());
}

} // namespace solvanetool
