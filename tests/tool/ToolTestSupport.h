// Helpers for the tool's tests: a scratch folder per test, running the built
// solvane program with its output captured, and small PNG fixtures drawn in
// code. Owns no state beyond each ScratchDir's folder.
#pragma once

#include "hostkit/png/PngFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define SOLVANE_TEST_PID _getpid
#else
#include <unistd.h>
#define SOLVANE_TEST_PID getpid
#endif

namespace tooltest {

namespace fs = std::filesystem;
using hostkit::RgbaImage;

// A fresh folder under the system's temporary folder, removed afterwards.
// The process number keeps apart the same test run at once from several
// builds (other checkouts on the machine share the temporary folder).
struct ScratchDir {
  fs::path Path;
  ScratchDir() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("solvane-tool-") + info->test_suite_name() + "-" + info->name() +
                       "-" + std::to_string(SOLVANE_TEST_PID());
    for (char &c : name)
      if (c == '/' || c == '\\') c = '_';
    Path = fs::temp_directory_path() / name;
    std::error_code code;
    fs::remove_all(Path, code);
    fs::create_directories(Path);
  }
  ~ScratchDir() {
    std::error_code code;
    fs::remove_all(Path, code);
  }
  std::string operator/(const std::string &name) const { return (Path / name).string(); }
};

struct ToolRun {
  int Status = -1;
  std::string Out, Err;
  // The lines of stderr, without empty ones.
  std::vector<std::string> ErrLines() const {
    std::vector<std::string> lines;
    std::istringstream in(Err);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line != "\r") lines.push_back(line);
    return lines;
  }
};

inline std::string Quote(const std::string &word) {
#if defined(_WIN32)
  return "\"" + word + "\"";
#else
  std::string quoted = "'";
  for (char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

inline std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs the built tool with the arguments; stdin from the given text.
inline ToolRun RunTool(const ScratchDir &dir, const std::vector<std::string> &args,
                       const std::string &input = "") {
  std::string command = Quote(SOLVANE_TOOL_PATH);
  for (const std::string &arg : args)
    command += " " + Quote(arg);
  const std::string in = dir / "stdin.txt", out = dir / "stdout.txt", err = dir / "stderr.txt";
  WriteText(in, input);
  command += " <" + Quote(in) + " >" + Quote(out) + " 2>" + Quote(err);
#if defined(_WIN32)
  command = "\"" + command + "\"";
#endif
  ToolRun run;
  int status = std::system(command.c_str());
#if defined(_WIN32)
  run.Status = status;
#else
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
  run.Out = ReadText(out);
  run.Err = ReadText(err);
  return run;
}

inline hostkit::RgbaImage Blank(int32_t width, int32_t height) {
  hostkit::RgbaImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(size_t(width) * size_t(height) * 4, 0);
  return image;
}

// A sprite: an opaque disc with a soft rim on transparency, plus a
// half-transparent bar, so that edges, alpha and shadows all occur.
inline hostkit::RgbaImage Sprite(int32_t width, int32_t height, double cx, double cy) {
  hostkit::RgbaImage image = Blank(width, height);
  const double radius = std::min(width, height) / 4.0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *q = image.Pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      const double cover = std::clamp(radius + 0.5 - d, 0.0, 1.0);
      if (cover > 0) {
        q[0] = uint8_t(200 + x % 50);
        q[1] = uint8_t(90 + y % 100);
        q[2] = 40;
        q[3] = uint8_t(cover * 255);
      } else if (y > height * 3 / 4 && y < height * 3 / 4 + 4) {
        q[0] = 30;
        q[1] = 160;
        q[2] = 220;
        q[3] = uint8_t(60 + x % 150);
      }
    }
  }
  return image;
}

inline void SavePng(const std::string &path, const hostkit::RgbaImage &image) {
  std::string error;
  ASSERT_TRUE(hostkit::WritePngFile(path, image, error)) << error;
}

inline hostkit::RgbaImage LoadPng(const std::string &path) {
  hostkit::RgbaImage image;
  std::string error;
  EXPECT_TRUE(hostkit::ReadPngFile(path, image, error)) << error;
  return image;
}

// Files in a folder whose names contain ".tmp": what an interrupted write
// would leave.
inline std::vector<std::string> TemporaryFiles(const fs::path &folder) {
  std::vector<std::string> found;
  for (const auto &entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp") != std::string::npos)
      found.push_back(entry.path().string());
  return found;
}

// The same size and the same bytes, or where the first difference is.
inline void ExpectSamePixels(const hostkit::RgbaImage &a, const hostkit::RgbaImage &b,
                             const std::string &what) {
  ASSERT_EQ(a.Width, b.Width) << what;
  ASSERT_EQ(a.Height, b.Height) << what;
  size_t first = 0;
  while (first < a.Pixels.size() && a.Pixels[first] == b.Pixels[first])
    ++first;
  EXPECT_EQ(first, a.Pixels.size()) << what << ": first difference at byte " << first;
}

} // namespace tooltest
