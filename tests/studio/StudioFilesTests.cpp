// The stroke file the studio saves: solvane's own reader gets back the very
// points, however many digits they need, and a failed write leaves nothing.
#include "hostkit/StrokeFile.h"
#include "studio/StudioFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process number in the folder's name keeps test programs running at once apart. The folder is
// created, the file is not.
fs::path Scratch(const std::string &name) {
  const fs::path folder = fs::temp_directory_path() / ("studio-files-" + std::to_string(getpid()));
  fs::create_directories(folder);
  return folder / name;
}

TEST(StrokeFile, ReadsBackTheVeryPointsAndReplacesAFile) {
  const std::vector<hostkit::StrokePoint> points = {
      {0.1, 1.0 / 3, 0, 0}, {-2.5e-7, 32767.99, 0, 0}, {1e21, -0.0, 0, 0}, {150, 100.5, 0, 0}};
  const fs::path path = Scratch("stroke.txt");
  { std::ofstream(path) << "old\n"; }
  std::string error;
  ASSERT_TRUE(studio::WriteStrokeFile(path.string(), points, error)) << error;
  std::vector<hostkit::StrokePoint> read;
  ASSERT_TRUE(hostkit::ReadStrokeFile(path.string(), read, error)) << error;
  ASSERT_EQ(read.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(read[i].X, points[i].X) << i;
    EXPECT_EQ(read[i].Y, points[i].Y) << i;
  }
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
  fs::remove_all(path.parent_path());
}

TEST(StrokeFile, AFolderThatDoesNotExistIsToldAndNothingIsLeft) {
  // Scratch creates only the outer folder, so "missing" does not exist and the write has to fail.
  const fs::path path = Scratch("missing") / "stroke.txt";
  std::string error;
  EXPECT_FALSE(studio::WriteStrokeFile(path.string(), {{1, 2, 0, 0}}, error));
  EXPECT_NE(error.find(path.string()), std::string::npos);
  EXPECT_FALSE(fs::exists(path.parent_path()));
  // Two levels up is the scratch folder itself.
  fs::remove_all(path.parent_path().parent_path());
}

// The frames of a saved sequence keep their input's names, in PNG; names
// that would land on one file (one name in two folders, another letter case,
// a name an earlier frame's numbered form took) never do.
TEST(SequenceFrameNames, KeepTheInputsNamesAndNeverCollide) {
  struct Case {
    std::vector<std::string> Inputs, Names;
  } cases[] = {
      {{"/a/walk01.png", "/a/walk02.png"}, {"walk01.png", "walk02.png"}},
      {{"/a/x.png", "/b/x.png", "/c/x.png"}, {"x.png", "x-0001.png", "x-0002.png"}},
      {{"/a/Hero.png", "/b/hero.PNG"}, {"Hero.png", "hero-0001.png"}},
      {{"/a/x.png", "/b/x-0001.png", "/c/x.png"}, {"x.png", "x-0001.png", "x-0002.png"}},
      {{"/a/x.png", "/b/x.png", "/c/x-0001.png"}, {"x.png", "x-0001.png", "x-0001-0002.png"}},
      {{"/a/sprite.webp", "/a/"}, {"sprite.png", "frame0001.png"}},
  };
  for (const Case &c : cases) {
    const std::vector<std::string> paths = studio::SequenceFramePaths("/out", c.Inputs);
    ASSERT_EQ(paths.size(), c.Names.size());
    for (size_t i = 0; i < paths.size(); ++i)
      EXPECT_EQ(paths[i], "/out/" + c.Names[i]) << c.Inputs[i];
  }
}

} // namespace
