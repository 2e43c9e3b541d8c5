// The plug-in's fourteen settings as its hosts name them: each preference
// key with the panel item bound to it, how a value is typed into the item,
// its English label, what it takes and its default, for the tool's --set and
// its help and for the studio's copied command line. No state.
#pragma once

#include <cstdint>
#include <string>

namespace hostkit {

// How a setting is typed into the panel.
enum class ItemKind { IntegerBox, RealBox, CheckBox, Popup };

struct SettingItem {
  const char *Key;
  int32_t Item;
  ItemKind Kind;
  const char *Label;
  const char *Values; // "1 to 100 %", "0 Low, 1 High", ...
  const char *Default;
};

// The fourteen keys in the order the plug-in keeps them.
extern const SettingItem SettingItems[14];
const SettingItem *FindSettingItem(const std::string &key); // any letter case

} // namespace hostkit
