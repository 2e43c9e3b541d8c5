// A host kit session with the plug-in linked in, opened and ready to
// show its panel, and the look-ups the panel and preset tests share: the
// toolbox's view of an item, service counts, ghost-line commands.
#pragma once

#include "platform/toolbox/ToolboxUser.h"
#include "tests/common/LinkedPlugin.h"
#include "tests/common/LinkedPluginTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paneltest {

// The plug-in's two language names, as the preference store holds them.
inline const char FrenchName[] = "fran\xe7"
                                 "ais";

struct PanelSession : LinkedPluginTest<641, 480> {
  void UseFrench() { Host.Preferences().Set("multilanguage", "prefered", FrenchName); }

  // PI_Open, then PI_Parameters; the panel is then open.
  void OpenPanel() {
    ASSERT_EQ(Host.Open(), 1);
    ASSERT_EQ(Host.Parameters(), 1);
    ASSERT_NE(Host.Panel(), nullptr);
  }

  TBUItemInfo Item(int32_t item) const {
    TBUItemInfo info{};
    EXPECT_EQ(TBUFindItem(Host.Panel(), item, &info), 1) << "item " << item;
    return info;
  }
  bool Disabled(int32_t item) const { return (Item(item).Flags & TBFlagDisabled) != 0; }

  int32_t Count(int32_t service) const { return int32_t(Host.JournalOf(service).size()); }

  // The "tv_ghostline" commands in the order the host received them.
  std::vector<std::string> GhostCommands() const {
    std::vector<std::string> out;
    for (const std::string &c : Host.Commands())
      if (c.rfind("tv_ghostline", 0) == 0) out.push_back(c);
    return out;
  }

  // Services in the order the host received them.
  std::vector<int32_t> Services() const {
    std::vector<int32_t> out;
    for (const hostkit::JournalEntry &e : Host.Journal())
      out.push_back(e.Service);
    return out;
  }

  // Toolbox calls whose journal line starts with prefix.
  static std::vector<std::string> ToolboxCalls(const std::string &prefix) {
    std::vector<std::string> out;
    for (int32_t k = 0; k < TBUCallCount(); ++k) {
      std::string call = TBUCallAt(k);
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    }
    return out;
  }
};

} // namespace paneltest
