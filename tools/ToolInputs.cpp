// The tool's small input formats: the setting keys and their items, colour
// range files, gradients, stroke files, and where the preference store lives.
// No state beyond the constant key table.
#include "tools/ToolOptions.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace solvanetool {

const SettingItem SettingItems[14] = {
    {"FORCE", 4, ItemKind::IntegerBox, "Strength", "1 to 100 %", "20"},
    {"SHADOW", 5, ItemKind::IntegerBox, "Size", "1 to 100", "10"},
    {"SAMPLESIZE", 18, ItemKind::IntegerBox, "Sampling", "1 to 10", "0"},
    {"POSITIONSOURCE", 7, ItemKind::Popup, "Path", "0 Static, 1 Stroke", "0"},
    {"FALLOFF", 9, ItemKind::IntegerBox, "Falloff", "1 to 32768", "250"},
    {"DISTANCEFADE", 12, ItemKind::CheckBox, "Fade", "0 or 1", "0"},
    {"GLOW", 13, ItemKind::CheckBox, "Volumic Haze", "0 or 1", "0"},
    {"RAYS", 14, ItemKind::CheckBox, "Raytracing", "0 or 1", "0"},
    {"DARKEN", 11, ItemKind::CheckBox, "Shaded", "0 or 1", "0"},
    {"LIGHTEN", 10, ItemKind::CheckBox, "Lighted", "0 or 1", "0"},
    {"RENDERMODE", 6, ItemKind::Popup, "Quality", "0 Low, 1 High", "0"},
    {"MULTIPLIER", 15, ItemKind::RealBox, "Density", "0 to 100 %", "1"},
    {"FADEMULTIPLIER", 16, ItemKind::RealBox, "Mult.", "0.1 to 10 X", "1"},
    {"SHADEFORCE", 17, ItemKind::RealBox, "Power", "0.1 to 100 %", "1"},
};

const SettingItem *FindSettingItem(const std::string &key) {
  for (const SettingItem &setting : SettingItems)
    if (standin::SameIgnoringCase(key, setting.Key)) return &setting;
  return nullptr;
}

namespace {

bool WholeInteger(const std::string &text, long long &value) {
  const char *end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && !text.empty();
}

// A finite real: "inf" and "nan" are no position and no setting.
bool WholeReal(const std::string &text, double &value) {
  const char *begin = text.data(), *end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && begin != end && std::isfinite(value);
}

bool IsDirectory(const std::string &path) {
  std::error_code code;
  return std::filesystem::is_directory(path, code);
}

// Why a file could not be opened for reading, from errno.
std::string ReadFailure(const std::string &path, const char *what) {
  if (IsDirectory(path)) return path + ": cannot read " + what + " (it is a directory)";
  return path + ": cannot read " + what + " (" + std::strerror(errno) + ")";
}

// The whole of a file that InputFileTakeable passes, read with the same
// bound (a file that grows meanwhile is refused, not followed).
bool ReadBoundedText(const std::string &path, const char *what, uint64_t limit, std::string &text,
                     std::string &error) {
  if (!InputFileTakeable("", path, what, limit, false, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = ReadFailure(path, what);
    return false;
  }
  text.clear();
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, size_t(in.gcount()));
    if (text.size() > limit) {
      error = path + ": cannot read " + what + " (it grew past " + std::to_string(limit) +
              " bytes while being read)";
      return false;
    }
  }
  return true;
}

// Splits a line into blank-separated words.
std::vector<std::string> Words(const std::string &line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word)
    words.push_back(word);
  return words;
}

} // namespace

bool ChosenFrames(const ToolOptions &options, int32_t &first, int32_t &last, std::string &error) {
  const int32_t n = int32_t(options.Inputs.size());
  first = 0;
  last = n - 1;
  if (!options.Frames) return true;
  first = options.Frames->first;
  last = options.Frames->second;
  if (last < n) return true;
  error = "--frames " + std::to_string(first) + "-" + std::to_string(last) + ": the sequence has " +
          std::to_string(n) + " frame" + (n == 1 ? "" : "s") + ", 0 to " + std::to_string(n - 1);
  return false;
}

bool IntegerText(const std::string &text, int32_t &value) {
  long long wide = 0;
  if (!WholeInteger(text, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  value = int32_t(wide);
  return true;
}

bool RealText(const std::string &text, double &value) { return WholeReal(text, value); }

bool InputFileTakeable(const std::string &option, const std::string &path, const char *what,
                       uint64_t limit, bool missingIsFine, std::string &error) {
  namespace fs = std::filesystem;
  const bool spaced = option.empty() || option.back() == ' ';
  const std::string named = option + (spaced ? "" : " ") + path;
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  if (status.type() == fs::file_type::not_found) {
    if (missingIsFine) return true;
    error = named + ": cannot read " + what + " (" + std::strerror(ENOENT) + ")";
    return false;
  }
  if (code) {
    error = named + ": cannot read " + what + " (" + code.message() + ")";
    return false;
  }
  if (status.type() == fs::file_type::directory) {
    error = named + ": cannot read " + what + " (it is a directory)";
    return false;
  }
  if (status.type() != fs::file_type::regular) {
    const char *kind = status.type() == fs::file_type::fifo        ? "a named pipe"
                       : status.type() == fs::file_type::character ? "a character device"
                       : status.type() == fs::file_type::block     ? "a block device"
                       : status.type() == fs::file_type::socket    ? "a socket"
                                                                   : "not a regular file";
    error = named + ": cannot read " + what + " (it is " + kind + ", not a regular file)";
    return false;
  }
  const uintmax_t size = fs::file_size(path, code);
  if (!code && size > limit) {
    error = named + ": cannot read " + what + " (" + std::to_string(size) +
            " bytes; such a file has at most " + std::to_string(limit) + ")";
    return false;
  }
  return true;
}

bool ReadRangeFile(const std::string &path, std::vector<std::array<uint8_t, 4>> &range,
                   std::string &error) {
  std::string text;
  if (!ReadBoundedText(path, "the colour range", LargestRangeFile, text, error)) return false;
  std::istringstream in(text);
  range.clear();
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    std::array<uint8_t, 4> entry{};
    long long v = 0;
    bool good = words.size() == 4;
    for (size_t k = 0; good && k < 4; ++k) {
      good = WholeInteger(words[k], v) && v >= 0 && v <= 255;
      entry[k] = uint8_t(v);
    }
    if (!good) {
      error = path + ":" + std::to_string(lineNumber) +
              ": a colour range line is \"r g b a\", four integers 0 to 255";
      return false;
    }
    range.push_back(entry);
  }
  if (range.size() != 256) {
    error = path + ": a colour range has 256 lines, this one " + std::to_string(range.size());
    return false;
  }
  return true;
}

bool ReadStrokeFile(const std::string &path, std::vector<standin::StrokePoint> &stroke,
                    std::string &error) {
  std::string text;
  if (!ReadBoundedText(path, "the stroke", LargestStrokeFile, text, error)) return false;
  std::istringstream in(text);
  stroke.clear();
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    standin::StrokePoint point;
    if (words.size() != 2 || !WholeReal(words[0], point.X) || !WholeReal(words[1], point.Y)) {
      error = path + ":" + std::to_string(lineNumber) + ": a stroke line is \"x y\", two numbers";
      return false;
    }
    stroke.push_back(point);
  }
  if (stroke.empty()) {
    error = path + ": the stroke has no point";
    return false;
  }
  return true;
}

} // namespace solvanetool
