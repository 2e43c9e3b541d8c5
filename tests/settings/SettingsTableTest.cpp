// The settings' table against itself and the docs: one key, one panel item
// and one field for each setting, of the kind its panel item is typed as;
// the words of each range saying the range; every key in the command line's
// documentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings/SettingsTable.h"

namespace {

// A range as the table's words give it: "1 to 100 %", "0.1 to 10 X".
std::string RangeWords(const SettingEntry &s) {
  char words[64];
  std::snprintf(words, sizeof words, "%g to %g", s.Minimum, s.Maximum);
  std::string text = words;
  if (s.Unit[0] != '\0') text += std::string(" ") + s.Unit;
  return text;
}

TEST(SettingsTable, EachSettingHasOneKeyOneItemAndOneFieldOfItsKind) {
  std::set<std::string> keys;
  std::set<int32_t> items;
  // Member pointers have no order: kept in lists, each new one looked for.
  std::vector<int32_t RenderSettings::*> integerFields;
  std::vector<double RenderSettings::*> realFields;
  for (const SettingEntry &s : SettingEntries) {
    EXPECT_TRUE(keys.insert(s.Key).second) << s.Key;
    EXPECT_TRUE(items.insert(s.Item).second) << s.Key;
    EXPECT_EQ(SettingOfItem(s.Item), &s) << s.Key;
    const bool real = s.Kind == SettingKind::RealBox;
    EXPECT_EQ(s.RealField != nullptr, real) << s.Key;
    EXPECT_EQ(s.IntegerField != nullptr, !real) << s.Key;
    if (real) {
      EXPECT_EQ(std::find(realFields.begin(), realFields.end(), s.RealField), realFields.end())
          << s.Key;
      realFields.push_back(s.RealField);
    } else {
      EXPECT_EQ(std::find(integerFields.begin(), integerFields.end(), s.IntegerField),
                integerFields.end())
          << s.Key;
      integerFields.push_back(s.IntegerField);
    }
    EXPECT_NE(s.LabelMessage, s.HelpMessage) << s.Key;
  }
  // Every field but the ramp and the light's position: eleven integers and
  // three reals.
  EXPECT_EQ(integerFields.size(), 11u);
  EXPECT_EQ(realFields.size(), 3u);
  EXPECT_EQ(SettingOfItem(ItemApply), nullptr);
  EXPECT_EQ(SettingOfItem(ItemLightX), nullptr);
}

TEST(SettingsTable, TheWordsOfEachRangeSayTheRange) {
  for (const SettingEntry &s : SettingEntries) {
    switch (s.Kind) {
    case SettingKind::IntegerBox:
    case SettingKind::RealBox: EXPECT_EQ(s.Values, RangeWords(s)) << s.Key; break;
    case SettingKind::CheckBox: EXPECT_STREQ(s.Values, "0 or 1") << s.Key; break;
    case SettingKind::Popup:
      EXPECT_EQ(std::string(s.Values).substr(0, 2), "0 ") << s.Key;
      EXPECT_NE(std::string(s.Values).find(", 1 "), std::string::npos) << s.Key;
      break;
    }
    EXPECT_LT(s.Minimum, s.Maximum) << s.Key;
    EXPECT_GT(s.Step, 0.0) << s.Key;
  }
}

TEST(SettingsTable, TheCommandLinesDocumentationNamesEveryKey) {
  std::ifstream in(std::string(SOLVANE_SOURCE_DIR) + "/docs/command-line.md");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  for (const SettingEntry &s : SettingEntries)
    EXPECT_NE(text.str().find(s.Key), std::string::npos) << s.Key;
}

} // namespace
