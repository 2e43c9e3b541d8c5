// Helpers of the farm's tests: the example sequence copied into a folder,
// argument lists joined, and a file's inode, which tells a frame written
// again (written under a temporary name and renamed) from one left alone.
#pragma once

#include "ToolTestSupport.h"

#include <sys/stat.h>

namespace farmtest {

namespace fs = std::filesystem;

inline std::vector<std::string> Join(std::vector<std::string> a,
                                     const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::string FrameName(int i) { return "frame0" + std::to_string(i) + ".png"; }

// The eight frames of examples/sequence copied into folder; their paths.
inline std::vector<std::string> CopySequence(const fs::path &folder) {
  fs::create_directories(folder);
  std::vector<std::string> inputs;
  for (int i = 0; i < 8; ++i) {
    fs::copy_file(std::string(SOLVANE_EXAMPLES) + "/sequence/" + FrameName(i),
                  folder / FrameName(i));
    inputs.push_back((folder / FrameName(i)).string());
  }
  return inputs;
}

inline ino_t Inode(const fs::path &path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

} // namespace farmtest
