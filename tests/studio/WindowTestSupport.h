// What the studio's window tests share: the examples, files read back,
// waiting for the panel and for values, typing into items, saving through
// the studio's dialog, solvane render of the same inputs, and the fixture
// with an X server of each test's own. No state beyond the fixture's server.
#pragma once

#include "hostkit/png/PngFile.h"
#include "tests/studio/StudioDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace studiotest {

namespace fs = std::filesystem;

inline std::string Example(const std::string &name) { return SourceDir() + "/examples/" + name; }

inline std::vector<uint8_t> FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

inline std::string PreferenceValue(const std::string &path, const std::string &section,
                                   const std::string &key) {
  std::ifstream in(path);
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[')
      current = line.substr(1, line.find(']') - 1);
    else if (current == section && line.rfind(key + "=", 0) == 0)
      return line.substr(key.size() + 1);
  }
  return "";
}

inline const uint8_t *PixelAt(const hostkit::RgbaImage &image, int x, int y) {
  return &image.Pixels[(size_t(y) * size_t(image.Width) + size_t(x)) * 4];
}

// Whether some pixel within radius of (x, y) has the marker's colour.
inline bool MarkerNear(const hostkit::RgbaImage &shot, int x, int y, int radius = 2) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= shot.Width || py >= shot.Height) continue;
      const uint8_t *p = PixelAt(shot, px, py);
      if (p[0] > 200 && p[1] > 130 && p[1] < 210 && p[2] < 120) return true;
    }
  return false;
}

inline bool WaitItemValue(Studio &studio, int item, const std::string &value) {
  return studio.WaitFor([&](const Probe &p) {
    auto it = p.Items.find(item);
    return it != p.Items.end() && it->second.Value == value;
  });
}

// The panel drawn once, with its items' places known, and nothing running.
inline bool WaitPanel(Studio &studio) {
  return studio.WaitFor([](const Probe &p) {
    return p.Word("panel") == "1" && p.Word("idle") == "1" && p.Items.count(8) != 0 &&
           p.Items.at(8).Width > 0;
  });
}

inline void TypeIntoItem(Studio &studio, int item, const std::string &text) {
  studio.ClickItem(item);
  studio.Keys("ctrl+a");
  studio.Type(text);
  studio.Keys("Return");
}

// Ctrl+S (or a click that opened the dialog already), the path typed into
// the studio's file dialog, and the file written.
inline bool SaveThroughDialog(Studio &studio, const std::string &path, const std::string &written,
                              bool openWithKeys = true) {
  if (openWithKeys) studio.Keys("ctrl+s");
  if (!studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; })) return false;
  studio.Keys("ctrl+a");
  studio.Type(path);
  studio.Keys("Return");
  return studio.WaitFor([&](const Probe &p) {
    return p.Word("modal") == "-" && p.Word("idle") == "1" && fs::exists(written);
  });
}

inline std::vector<std::string> SequenceFrames() {
  std::vector<std::string> frames;
  for (int i = 0; i < 8; ++i)
    frames.push_back(Example("sequence/frame0" + std::to_string(i) + ".png"));
  return frames;
}

// solvane render of these inputs into output with these extra arguments.
inline std::string ToolRender(const std::vector<std::string> &inputs, const std::string &output,
                              const std::string &folder, const std::string &arguments) {
  std::string command = BuildBin() + "/solvane render";
  for (const std::string &input : inputs)
    command += " " + input;
  return command + " -o " + output + " --quiet --prefs " + folder + "/tool.ini " + arguments;
}

// How many pixels with soft alpha (neither clear nor opaque) the render left
// exactly as they were read.
inline int UntouchedSoftPixels(const std::string &originalPath, const std::string &litPath) {
  hostkit::RgbaImage original, lit;
  std::string error;
  if (!hostkit::ReadPngFile(originalPath, original, error) ||
      !hostkit::ReadPngFile(litPath, lit, error) || original.Pixels.size() != lit.Pixels.size())
    return -1;
  int untouched = 0;
  for (size_t i = 0; i < original.Pixels.size(); i += 4) {
    const uint8_t alpha = original.Pixels[i + 3];
    if (alpha != 0 && alpha != 255 &&
        std::equal(&original.Pixels[i], &original.Pixels[i] + 4, &lit.Pixels[i]))
      ++untouched;
  }
  return untouched;
}

// Ctrl+O, the path typed into the studio's file dialog; true once the dialog
// closed.
inline bool OpenThroughDialog(Studio &studio, const std::string &path) {
  studio.Keys("ctrl+o");
  if (!studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; })) return false;
  studio.Keys("ctrl+a");
  studio.Type(path);
  studio.Keys("Return");
  return studio.WaitFor([](const Probe &p) { return p.Word("modal") != "file"; });
}

// A PNG of this size whose pixels the function gives (RGBA).
template <typename PixelFunction>
bool WriteImage(const std::string &path, int width, int height, PixelFunction pixel) {
  hostkit::RgbaImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(size_t(width) * size_t(height) * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixel(x, y, &image.Pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]);
  std::string error;
  return hostkit::WritePngFile(path, image, error);
}

// A preset file: the example raytraced.light with these KEY=value lines in
// place of its own.
inline bool WritePreset(const std::string &path, const std::vector<std::string> &lines) {
  std::ifstream in(Example("raytraced.light"));
  std::string text, line;
  while (std::getline(in, line)) {
    const std::string key = line.substr(0, line.find('='));
    const auto replaced = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) {
      return l.substr(0, l.find('=')) == key;
    });
    text += (replaced != lines.end() ? *replaced : line) + "\n";
  }
  std::ofstream file(path);
  file << text;
  return bool(file);
}

// The screen once the window has settled, with the probe read afresh so
// that the places it gives are those of the frame shown.
inline bool ShownScreen(Studio &studio, hostkit::RgbaImage &shot) {
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (!studio.WaitIdle()) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return studio.WaitFor([](const Probe &) { return true; }) && studio.Screenshot(shot);
}

class StudioWindowTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Server.Running()) << "Xvfb did not start"; }
  XServer Server;
};

// Path = Stroke chosen in the panel's popup (its second entry), then Lighted
// ticked; false when either did not take.
inline bool StrokePathAndLighted(Studio &studio) {
  studio.ClickItem(7);
  if (!studio.WaitFor([](const Probe &p) { return p.Items.count(-701) != 0; })) return false;
  studio.ClickItem(-701);
  if (!WaitItemValue(studio, 7, "Stroke")) return false;
  studio.ClickItem(10);
  return WaitItemValue(studio, 10, "1");
}

// A fresh folder of the test's own, removed with everything in it.
struct ScopedFolder {
  ScopedFolder() {
    char pattern[] = "/tmp/solvane-studio-inputs-XXXXXX";
    const char *made = mkdtemp(pattern);
    Path = made != nullptr ? made : "/tmp";
  }
  ~ScopedFolder() {
    std::error_code code;
    if (Path != "/tmp") fs::remove_all(Path, code);
  }
  std::string Path;
};

} // namespace studiotest
