// The recent entries in the preference store. No state.
#include "studio/RecentFiles.h"

#include <filesystem>

namespace studio {
namespace {

// Keeps a short list of opened frame sets in numbered keys of one preference section. AddRecent
// reads the whole list through ReadRecent, changes it in memory and writes every slot back, so the
// keys end up without gaps. RecentLabel only formats a menu line and does not touch the store.
constexpr const char *Section = "Studio";

std::string KeyOf(size_t index) { return "RECENT" + std::to_string(index + 1); }

// Empty pieces are dropped: "a||b" gives a and b, and an empty value gives no paths, which
// ReadRecent takes as an unused slot.
std::vector<std::string> Split(const std::string &value) {
  std::vector<std::string> paths;
  for (size_t begin = 0; begin < value.size();) {
    size_t end = value.find('|', begin);
    if (end == std::string::npos) end = value.size();
    if (end > begin) paths.push_back(value.substr(begin, end - begin));
    begin = end + 1;
  }
  return paths;
}

} // namespace

std::vector<std::vector<std::string>> ReadRecent(const hostkit::IniStore &store) {
  std::vector<std::vector<std::string>> entries;
  for (size_t i = 0; i < RecentLimit; ++i) {
    std::vector<std::string> frames = Split(store.Get(Section, KeyOf(i)));
    if (!frames.empty()) entries.push_back(std::move(frames));
  }
  return entries;
}

void AddRecent(hostkit::IniStore &store, const std::vector<std::string> &frames) {
  std::vector<std::string> absolute;
  for (const std::string &frame : frames) {
    if (frame.find_first_of("|\r\n") != std::string::npos) return;
    std::error_code code;
    const std::filesystem::path path = std::filesystem::absolute(frame, code);
    // Normalising folds "x/../a.png" to "a.png" by text alone, so one file named in two ways
    // matches an earlier entry.
    absolute.push_back(code ? frame : path.lexically_normal().string());
  }
  if (absolute.empty()) return;
  std::vector<std::vector<std::string>> entries = ReadRecent(store);
  // Whole lists are compared, order included; a sequence sharing only some frames stays a separate
  // entry.
  std::erase(entries, absolute);
  entries.insert(entries.begin(), absolute);
  if (entries.size() > RecentLimit) entries.resize(RecentLimit);
  for (size_t i = 0; i < RecentLimit; ++i) {
    if (i >= entries.size()) {
      // With three entries, RECENT4 to RECENT8 are removed.
      store.Remove(Section, KeyOf(i));
      continue;
    }
    std::string value;
    for (const std::string &path : entries[i])
      value += (value.empty() ? "" : "|") + path;
    store.Set(Section, KeyOf(i), value);
  }
}

std::string RecentLabel(const std::vector<std::string> &frames) {
  if (frames.empty()) return "";
  std::string label = std::filesystem::path(frames[0]).filename().string();
  if (frames.size() > 1) label += " +" + std::to_string(frames.size() - 1);
  return label;
}

} // namespace studio
