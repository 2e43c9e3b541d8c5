// The shared steps of the studio's window tests (see the header). No state.
#include "tests/studio/StudioSteps.h"

#include "hostkit/png/PngFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace studiotest {

std::string Example(const std::string &name) { return SourceDir() + "/examples/" + name; }

// Reads the bytes in binary mode, unchanged. A file that cannot be opened gives an empty vector,
// just as an empty file does, so a comparison of two files should also check that they are not
// empty.
std::vector<uint8_t> FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// Scans line by line, remembering the last section header, and returns the first match. "[Studio]"
// makes the current section "Studio", then "FPS=30" gives "30" for the key FPS. Nothing is
// trimmed, and a file that cannot be opened also gives "".
std::string PreferenceValue(const std::string &path, const std::string &section,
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

// The pointer leads into the image's own buffer, so it lasts only as long as that buffer.
// Coordinates are not checked here. At width 100, (3, 2) starts at byte (2 * 100 + 3) * 4 = 812.
const uint8_t *PixelAt(const solvanetool::RgbaImage &image, int x, int y) {
  return &image.Pixels[(size_t(y) * size_t(image.Width) + size_t(x)) * 4];
}

// Whether some pixel within radius of (x, y) has the marker's colour.
bool MarkerNear(const solvanetool::RgbaImage &shot, int x, int y, int radius) {
  // The area is a square: radius 2 looks at up to 5 x 5 pixels.
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int px = x + dx, py = y + dy;
      // The square may hang over the image's edge, and PixelAt must not be given such a place.
      if (px < 0 || py < 0 || px >= shot.Width || py >= shot.Height) continue;
      const uint8_t *p = PixelAt(shot, px, py);
      if (p[0] > 200 && p[1] > 130 && p[1] < 210 && p[2] < 120) return true;
    }
  return false;
}

bool WaitItemValue(Studio &studio, int item, const std::string &value) {
  return studio.WaitFor([&](const Probe &p) {
    auto it = p.Items.find(item);
    // An item the probe does not list yet counts as not there yet, where at() would throw. Values
    // are compared as text, so "1" does not match "1.00".
    return it != p.Items.end() && it->second.Value == value;
  });
}

// The panel drawn once, with its items' places known, and nothing running.
bool WaitPanel(Studio &studio) {
  return studio.WaitFor([](const Probe &p) {
    return p.Word("panel") == "1" && p.Word("idle") == "1" && p.Items.count(8) != 0 &&
           p.Items.at(8).Width > 0;
  });
}

// Ctrl+A selects the old text so that the new one replaces it. This does not wait for the result;
// callers follow it with WaitItemValue.
void TypeIntoItem(Studio &studio, int item, const std::string &text) {
  studio.ClickItem(item);
  studio.Keys("ctrl+a");
  studio.Type(text);
  studio.Keys("Return");
}

// Ctrl+S (or a click that opened the dialog already), the path typed into
// the studio's file dialog, and the file written.
bool SaveThroughDialog(Studio &studio, const std::string &path, const std::string &written,
                       bool openWithKeys) {
  if (openWithKeys) studio.Keys("ctrl+s");
  if (!studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; })) return false;
  studio.Keys("ctrl+a");
  studio.Type(path);
  studio.Keys("Return");
  // The closed dialog alone does not prove a save, so the file must exist too. The path in written
  // should be new, since an older file there would also satisfy this.
  return studio.WaitFor([&](const Probe &p) {
    return p.Word("modal") == "-" && p.Word("idle") == "1" && fs::exists(written);
  });
}

std::vector<std::string> SequenceFrames() {
  std::vector<std::string> frames;
  for (int i = 0; i < 8; ++i)
    frames.push_back(Example("sequence/frame0" + std::to_string(i) + ".png"));
  return frames;
}

// solvane render of these inputs into output with these extra arguments.
std::string ToolRender(const std::vector<std::string> &inputs, const std::string &output,
                       const std::string &folder, const std::string &arguments) {
  // Only builds the command line; the caller runs it. Its own preferences file in the folder keeps
  // the run's settings apart from others.
  std::string command = BuildBin() + "/solvane render";
  for (const std::string &input : inputs)
    command += " " + input;
  return command + " -o " + output + " --quiet --prefs " + folder + "/tool.ini " + arguments;
}

// How many pixels with soft alpha (neither clear nor opaque) the render left
// exactly as they were read.
int UntouchedSoftPixels(const std::string &originalPath, const std::string &litPath) {
  solvanetool::RgbaImage original, lit;
  std::string error;
  // -1 tells unreadable or differently sized images from a true count of 0.
  if (!solvanetool::ReadPngFile(originalPath, original, error) ||
      !solvanetool::ReadPngFile(litPath, lit, error) || original.Pixels.size() != lit.Pixels.size())
    return -1;
  int untouched = 0;
  for (size_t i = 0; i < original.Pixels.size(); i += 4) {
    const uint8_t alpha = original.Pixels[i + 3];
    // The original's alpha decides which pixels count, and all four channels must match: (10, 20,
    // 30, 128) counts only if the render holds the same four bytes.
    if (alpha != 0 && alpha != 255 &&
        std::equal(&original.Pixels[i], &original.Pixels[i] + 4, &lit.Pixels[i]))
      ++untouched;
  }
  return untouched;
}

bool OpenThroughDialog(Studio &studio, const std::string &path) {
  studio.Keys("ctrl+o");
  if (!studio.WaitFor([](const Probe &p) { return p.Word("modal") == "file"; })) return false;
  studio.Keys("ctrl+a");
  studio.Type(path);
  studio.Keys("Return");
  // Any state but the file dialog ends the wait, a message included, so true does not mean that
  // the file was loaded.
  return studio.WaitFor([](const Probe &p) { return p.Word("modal") != "file"; });
}

bool WriteImage(const std::string &path, int width, int height,
                const std::function<void(int x, int y, uint8_t *rgba)> &pixel) {
  solvanetool::RgbaImage image;
  image.Width = width;
  image.Height = height;
  // Pixels start as transparent black, so the function may leave alone those it wants clear.
  image.Pixels.assign(size_t(width) * size_t(height) * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixel(x, y, &image.Pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]);
  std::string error;
  return solvanetool::WritePngFile(path, image, error);
}

bool WritePreset(const std::string &path, const std::vector<std::string> &lines) {
  std::ifstream in(Example("raytraced.light"));
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = line.substr(0, line.find('='));
    // Lines are matched by the text before "=", and the example's order is kept. A given key that
    // the example lacks is not added, and of two given lines with one key the first is used.
    const auto replaced = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) {
      return l.substr(0, l.find('=')) == key;
    });
    out << (replaced != lines.end() ? *replaced : line) << "\n";
  }
  std::ofstream file(path);
  file << out.str();
  return bool(file);
}

} // namespace studiotest
