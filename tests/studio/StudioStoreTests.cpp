// What the studio keeps in its store and its own texts: the recent entries
// in order, without repeats and within their limit, and French texts whose
// printf conversions are those of the English they replace.
#include "studio/RecentFiles.h"
#include "studio/StudioTexts.h"

#include <gtest/gtest.h>

namespace {

TEST(StudioRecentFiles, LatestFirstWithoutRepeatsWithinTheLimit) {
  hostkit::IniStore store;
  studio::AddRecent(store, {"/a/one.png"});
  studio::AddRecent(store, {"/b/f0.png", "/b/f1.png", "/b/f2.png"});
  studio::AddRecent(store, {"/a/one.png"}); // back to the top, once
  auto entries = studio::ReadRecent(store);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::vector<std::string>{"/a/one.png"}));
  EXPECT_EQ(entries[1].size(), 3u);
  EXPECT_EQ(studio::RecentLabel(entries[1]), "f0.png +2");
  for (int i = 0; i < 12; ++i)
    studio::AddRecent(store, {"/c/" + std::to_string(i) + ".png"});
  entries = studio::ReadRecent(store);
  ASSERT_EQ(entries.size(), studio::RecentLimit);
  EXPECT_EQ(entries[0][0], "/c/11.png");
  EXPECT_EQ(entries.back()[0], "/c/4.png");
  // A path that cannot be kept in one value leaves the list as it was.
  studio::AddRecent(store, {"/d/a|b.png"});
  EXPECT_EQ(studio::ReadRecent(store), entries);
  // Relative paths are kept absolute: the next run starts elsewhere.
  studio::AddRecent(store, {"rel/x.png"});
  EXPECT_EQ(studio::ReadRecent(store)[0][0].front(), '/');
}

TEST(StudioTexts, FrenchKeepsTheConversionsAndFallsBackToEnglish) {
  std::string mismatch;
  EXPECT_TRUE(studio::TranslationsMatch(mismatch)) << mismatch;
  EXPECT_STREQ(studio::Translate(studio::StudioLanguage::French, "Undo"), "Annuler");
  EXPECT_STREQ(studio::Translate(studio::StudioLanguage::English, "Undo"), "Undo");
  EXPECT_STREQ(studio::Translate(studio::StudioLanguage::French, "no such text"), "no such text");
}

} // namespace
