// File names for saving, and the stroke file. No state.
#include "studio/StudioFiles.h"

#include "hostkit/png/PngFile.h"
#include "hostkit/png/Stripes.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <set>

namespace studio {

namespace {

// Works out where saved images go and writes the stroke file. The path functions only build names
// and create no folders; ExistingTargets then tells which of the given paths are already there.
// Numbered and Lower serve SequenceFramePaths, which keeps the names of one sequence apart, and
// AbsoluteFolderOf gives both output functions a full folder.
std::string Numbered(const std::string &stem, int32_t frame) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", int(frame));
  return stem + number;
}

// The cast matters: tolower is undefined for negative values, which a plain char can hold for
// bytes above 127.
std::string Lower(std::string text) {
  for (char &c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

} // namespace

std::vector<std::string> SequenceFramePaths(const std::string &folder,
                                            const std::vector<std::string> &inputs) {
  std::vector<std::string> paths;
  std::set<std::string> taken;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const int32_t frame = int32_t(i);
    std::string stem = std::filesystem::path(inputs[i]).filename().stem().string();
    if (stem.empty()) stem = Numbered("frame", frame);
    std::string name = stem + ".png";
    // Inputs "a.png" and "A.jpg" both lead to a.png once case is ignored, so the second becomes
    // "A-0001.png". It loops because an input may already bear that name; each pass lengthens the
    // stem, so it ends.
    while (taken.count(Lower(name)) != 0) {
      stem = Numbered(stem + "-", frame);
      name = stem + ".png";
    }
    taken.insert(Lower(name));
    paths.push_back((std::filesystem::path(folder) / name).string());
  }
  return paths;
}

namespace {
// Made absolute first, because a bare "a.png" has an empty parent path.
std::filesystem::path AbsoluteFolderOf(const std::string &path) {
  std::error_code code;
  std::filesystem::path absolute = std::filesystem::absolute(path, code);
  return (code ? std::filesystem::path(path) : absolute).parent_path();
}
} // namespace

bool WriteLitPng(const std::string &path, const hostkit::RgbaImage &image, std::string &error) {
  hostkit::PngWriteOptions png;
  png.Stripes = hostkit::ProcessorStripes();
  return hostkit::WritePngFile(path, image, error, png);
}

std::string SingleOutputPath(const std::string &input) {
  const std::filesystem::path path(input);
  return (AbsoluteFolderOf(input) / (path.stem().string() + "-lit.png")).string();
}

std::string SequenceOutputFolder(const std::string &firstFrame) {
  return (AbsoluteFolderOf(firstFrame) / "lit").string() + "/";
}

std::string ToolBesideStudio() {
  std::error_code code;
  // This link exists on Linux; where it cannot be read, the plain name is returned.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
  if (!code) {
    const std::filesystem::path tool = self.parent_path() / "solvane";
    if (std::filesystem::is_regular_file(tool, code)) return tool.string();
  }
  return "solvane";
}

std::vector<std::string> ExistingTargets(const std::vector<std::string> &paths) {
  std::vector<std::string> existing;
  std::error_code code;
  for (const std::string &path : paths)
    if (std::filesystem::exists(path, code)) existing.push_back(path);
  return existing;
}

bool WriteStrokeFile(const std::string &path, const std::vector<hostkit::StrokePoint> &points,
                     std::string &error) {
  std::string text;
  for (const hostkit::StrokePoint &point : points) {
    char line[64];
    // to_chars ignores the locale, so the decimal sign is always a point. The shortest form of a
    // double takes at most 24 characters, so two numbers and their separators fit in the line.
    char *end = std::to_chars(line, line + 30, point.X).ptr;
    *end++ = ' ';
    end = std::to_chars(end, line + 62, point.Y).ptr;
    *end++ = '\n';
    text.append(line, end);
  }
  const std::string temporary = path + ".tmp";
  FILE *file = std::fopen(temporary.c_str(), "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing flushes buffered data, so a full disk may show only here.
  if (file != nullptr && std::fclose(file) != 0) written = false;
  std::error_code code;
  if (written) std::filesystem::rename(temporary, path, code);
  // Either a failed write or a failed rename ends here; the temporary file is removed and the
  // earlier stroke file is left as it was.
  if (!written || code) {
    std::filesystem::remove(temporary, code);
    error = "Cannot write the stroke to " + path;
    return false;
  }
  return true;
}

} // namespace studio
