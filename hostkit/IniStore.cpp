// The INI form behind the host's preference store and its keyed files:
// reading, writing and looking up "[Section]" / "KEY=value" texts. Owns no
// state beyond each IniStore's own sections.
#include "hostkit/IniStore.h"

#include "hostkit/HostText.h"

#include "hostkit/DurableFiles.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <unordered_map>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace hostkit {

namespace {

// A reader that may be told to stop asks between this many lines.
constexpr size_t StopCheckLines = 4096;

// The form under which a name is looked up: ASCII letters in lower case,
// as SameIgnoringCase compares them.
std::string Folded(const std::string &name) {
  std::string out = name;
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string &text) {
  size_t begin = 0, end = text.size();
  while (begin < end && Blank(text[begin]))
    ++begin;
  while (end > begin && Blank(text[end - 1]))
    --end;
  return text.substr(begin, end - begin);
}

// A text written on one line of the INI form: line breaks become blanks and
// the byte that would end the name (']' or '=') becomes '_'.
std::string OneLine(const std::string &text, char forbidden) {
  std::string out = text;
  for (char &c : out) {
    if (c == '\n' || c == '\r')
      c = ' ';
    else if (forbidden && c == forbidden)
      c = '_';
  }
  return out;
}

// A key as written: one line, no '=', and not read back as a comment or a
// section line.
std::string KeyText(const std::string &key) {
  std::string out = OneLine(key, '=');
  if (!out.empty() && (out[0] == ';' || out[0] == '#' || out[0] == '[')) out[0] = '_';
  return out;
}

} // namespace

IniStore::Section *IniStore::FindSection(const std::string &name) {
  auto found = SectionIndex.find(Folded(name));
  return found != SectionIndex.end() ? &Data[found->second] : nullptr;
}

const IniStore::Section *IniStore::FindSection(const std::string &name) const {
  auto found = SectionIndex.find(Folded(name));
  return found != SectionIndex.end() ? &Data[found->second] : nullptr;
}

IniStore::Section &IniStore::AddSection(const std::string &name) {
  SectionIndex.emplace(Folded(name), Data.size());
  Data.push_back(Section{name, {}, {}});
  return Data.back();
}

bool IniStore::ParseLines(const char *text, size_t length, const std::function<bool()> &stop) {
  Clear();
  size_t pos = 0;
  // A UTF-8 byte order mark written by an editor is not part of the first line.
  if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    pos = 3;
  Section *current = nullptr;
  for (size_t lines = 0; pos < length; ++lines) {
    if (stop && lines % StopCheckLines == 0 && stop()) {
      Clear();
      return false;
    }
    size_t end = pos;
    while (end < length && text[end] != '\n')
      ++end;
    std::string line(text + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = 0;
    while (first < line.size() && Blank(line[first]))
      ++first;
    if (first == line.size() || line[first] == ';' || line[first] == '#') continue;
    if (line[first] == '[') {
      size_t close = line.find(']', first);
      std::string name =
          close == std::string::npos ? "" : Trim(line.substr(first + 1, close - first - 1));
      if (name.empty()) {
        ++Malformed;
        current = nullptr;
        continue;
      }
      current = FindSection(name);
      if (current == nullptr) current = &AddSection(name);
      continue;
    }
    size_t equals = line.find('=');
    std::string key = equals == std::string::npos ? "" : Trim(line.substr(0, equals));
    if (key.empty() || current == nullptr) {
      ++Malformed;
      continue;
    }
    if (current->KeyIndex.emplace(Folded(key), current->Entries.size()).second)
      current->Entries.emplace_back(key, line.substr(equals + 1));
  }
  return true;
}

std::string IniStore::FormatText() const {
  // Two names can be written alike (line breaks become blanks, ']' and '='
  // become '_', outer blanks are lost on reading), and a reader takes only
  // the first of them. What it would not take, or could not read at all, is
  // left out, and sections written alike are written as one: the text then
  // reads back to a store that writes the same text.
  struct WrittenSection {
    std::string Name;
    std::unordered_map<std::string, bool> Keys; // folded, as read back
    std::string Lines;
  };
  std::vector<WrittenSection> written;
  std::unordered_map<std::string, size_t> writtenIndex; // folded name → written
  for (const Section &s : Data) {
    const std::string name = Trim(OneLine(s.Name, ']'));
    if (name.empty()) continue;
    auto placed = writtenIndex.emplace(Folded(name), written.size());
    if (placed.second) written.push_back(WrittenSection{name, {}, ""});
    WrittenSection &w = written[placed.first->second];
    for (const auto &entry : s.Entries) {
      const std::string key = KeyText(entry.first), readBack = Trim(key);
      if (readBack.empty() || !w.Keys.emplace(Folded(readBack), true).second) continue;
      w.Lines += key + '=' + OneLine(entry.second, 0) + '\n';
    }
  }
  std::string out;
  for (const WrittenSection &w : written) {
    if (!out.empty()) out += '\n';
    out += '[' + w.Name + "]\n" + w.Lines;
  }
  return out;
}

bool IniStore::LoadFile(const std::string &path, const std::function<bool()> &stop) {
  Clear();
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::string text;
  char chunk[65536];
  size_t got;
  bool stopped = false;
  while (!stopped && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    text.append(chunk, got);
    stopped = stop && stop();
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed || stopped) return false;
  return ParseLines(text.data(), text.size(), stop);
}

bool IniStore::SaveFile(const std::string &path) const {
  // Written beside the target under a name of its own, flushed and renamed
  // over it, so that a failed write never leaves a half file where the old
  // one was and two writers never share a temporary; in a directory that
  // takes no new file, a file that exists is written in place, as a profile
  // write does.
  const std::string text = FormatText();
  RemoveStaleTemporaries(path);
  DurableTemporary temporary;
  if (!CreateTemporaryBeside(path, temporary)) return WriteInPlace(path, text);
  if (!WriteAll(temporary.Descriptor, text.data(), text.size()) || !SyncAndClose(temporary)) {
    DiscardTemporary(temporary);
    return false;
  }
  const PlaceOutcome placed = PlaceTemporary(temporary.Path, path, true);
  if (placed == PlaceOutcome::Placed) return true;
  return WriteInPlace(path, text);
}

bool IniStore::WriteInPlace(const std::string &path, const std::string &text) {
  // Only over a file that is already there: a new one needs a directory
  // that lets it be created, and then the way above works. The old bytes
  // stay until the new ones are sure to fit: the room is taken first, the
  // text written over the old one and the file cut to its length last.
#if defined(_WIN32)
  FILE *file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long oldSize = ok ? std::ftell(file) : -1;
  ok = ok && oldSize >= 0;
  if (ok && size_t(oldSize) < text.size()) {
    // Growing the file first: a full disk refuses here, before a byte of
    // the old text is touched.
    const std::string room(text.size() - size_t(oldSize), '\n');
    ok = std::fwrite(room.data(), 1, room.size(), file) == room.size() && std::fflush(file) == 0;
    if (!ok) _chsize(_fileno(file), oldSize);
  }
  ok = ok && std::fseek(file, 0, SEEK_SET) == 0 &&
       std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
       _chsize(_fileno(file), long(text.size())) == 0 && _commit(_fileno(file)) == 0;
  return (std::fclose(file) == 0) && ok;
#else
  const int file = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return false;
  struct stat status {};
  bool ok = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  if (ok && off_t(text.size()) > status.st_size) {
    const int reserved = posix_fallocate(file, 0, off_t(text.size()));
    // A file system that reserves no room is written all the same.
    ok = reserved == 0 || reserved == EOPNOTSUPP || reserved == EINVAL;
  }
  ok = ok && WriteAll(file, text.data(), text.size()) &&
       ftruncate(file, off_t(text.size())) == 0 && fsync(file) == 0;
  return (close(file) == 0) && ok;
#endif
}

bool IniStore::Has(const std::string &section, const std::string &key) const {
  const Section *s = FindSection(section);
  return s != nullptr && s->KeyIndex.count(Folded(key)) != 0;
}

std::string IniStore::Get(const std::string &section, const std::string &key,
                          const std::string &fallback) const {
  const Section *s = FindSection(section);
  if (s == nullptr) return fallback;
  auto found = s->KeyIndex.find(Folded(key));
  return found != s->KeyIndex.end() ? s->Entries[found->second].second : fallback;
}

void IniStore::Set(const std::string &section, const std::string &key, const std::string &value) {
  // Nameless entries could not be read back from the INI form.
  if (Trim(section).empty() || Trim(key).empty()) return;
  Section *s = FindSection(section);
  if (s == nullptr) s = &AddSection(section);
  auto placed = s->KeyIndex.emplace(Folded(key), s->Entries.size());
  if (placed.second)
    s->Entries.emplace_back(key, value);
  else
    s->Entries[placed.first->second].second = value;
}

bool IniStore::Remove(const std::string &section, const std::string &key) {
  Section *s = FindSection(section);
  if (s == nullptr) return false;
  auto found = s->KeyIndex.find(Folded(key));
  if (found == s->KeyIndex.end()) return false;
  const size_t removed = found->second;
  s->KeyIndex.erase(found);
  s->Entries.erase(s->Entries.begin() + static_cast<std::ptrdiff_t>(removed));
  for (auto &indexed : s->KeyIndex)
    if (indexed.second > removed) --indexed.second;
  return true;
}

void IniStore::Clear() {
  Data.clear();
  SectionIndex.clear();
  Malformed = 0;
}

std::vector<std::string> IniStore::Sections() const {
  std::vector<std::string> names;
  for (const Section &s : Data)
    names.push_back(s.Name);
  return names;
}

std::vector<std::pair<std::string, std::string>>
IniStore::Entries(const std::string &section) const {
  const Section *s = FindSection(section);
  return s ? s->Entries : std::vector<std::pair<std::string, std::string>>{};
}

} // namespace hostkit
