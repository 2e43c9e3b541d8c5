// The plug-in's fourteen settings as its hosts name them: the settings'
// table (settings/SettingsTable.h) under the names the tool's --set and
// help and the studio's copied command line use, and its look-up by key.
// No state.
#pragma once

#include <cstdint>
#include <string>

#include "settings/SettingsTable.h"

namespace hostkit {

// How a setting is typed into the panel.
using ItemKind = SettingKind;
using SettingItem = SettingEntry;

// The fourteen keys in the order the plug-in keeps them.
inline constexpr const SettingItem (&SettingItems)[SettingCount] = SettingEntries;
const SettingItem *FindSettingItem(const std::string &key); // any letter case

} // namespace hostkit
