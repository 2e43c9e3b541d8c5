// Looking a setting up by its key. No state.
#include "hostkit/SettingItems.h"

#include "hostkit/HostText.h"

namespace hostkit {

const SettingItem *FindSettingItem(const std::string &key) {
  for (const SettingItem &setting : SettingItems)
    if (hostkit::SameIgnoringCase(key, setting.Key)) return &setting;
  return nullptr;
}

} // namespace hostkit
