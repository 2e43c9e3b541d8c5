// The INI form of the host's preference store and of its keyed files
// (presets): sections of KEY=value texts. Each IniStore owns its sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hostkit {

// Sections of KEY=value texts in the INI form. Section and key names match
// ignoring ASCII letter case (as the host's profile functions do); the order
// of first insertion is kept when writing. Thread-compatible, not
// thread-safe: the session locks around it.
class IniStore {
public:
  // Replaces the contents with the parsed text. Lines are "[Section]",
  // "KEY=value", blank, or comments starting with ';' or '#'. Names are
  // trimmed of blanks (space, tab, CR, VT, FF); the value is taken as it
  // stands up to the line end (a trailing CR is dropped). Malformed lines (no '=', empty key, a key
  // before any section, a section line without ']') are skipped and counted;
  // keys after a malformed section line are skipped until the next good
  // one. When a key repeats within a section, its first value counts.
  void ParseText(const char *text, size_t length) { ParseLines(text, length, {}); }
  void ParseText(const std::string &text) { ParseText(text.data(), text.size()); }
  // The INI text. Line breaks inside names or values cannot be kept in this
  // form: they are written as blanks. A ']' in a section name, a '=' in a key
  // and a key's leading ';', '#' or '[' are written as '_'; names lose their
  // outer blanks when read back.
  std::string FormatText() const;

  // Loads a file; false (and the store left empty) when it cannot be read,
  // or when `stop`, asked between blocks of bytes and of lines, answers true.
  bool LoadFile(const std::string &path, const std::function<bool()> &stop = {});
  // Writes the text to the file; false when it cannot be written.
  bool SaveFile(const std::string &path) const;

  bool Has(const std::string &section, const std::string &key) const;
  // The stored value, or fallback when the key is missing.
  std::string Get(const std::string &section, const std::string &key,
                  const std::string &fallback = "") const;
  // An empty (or all-blank) section or key is not stored.
  void Set(const std::string &section, const std::string &key, const std::string &value);
  bool Remove(const std::string &section, const std::string &key);
  void Clear();

  // Sections in order, and the keys of one in order.
  std::vector<std::string> Sections() const;
  std::vector<std::pair<std::string, std::string>> Entries(const std::string &section) const;
  int32_t MalformedLines() const { return Malformed; }

private:
  // Names are looked up by their case-folded form, so that a store of any
  // size is read, searched and written in time linear in its lines.
  struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Entries;
    std::unordered_map<std::string, size_t> KeyIndex; // folded key → entry
  };
  Section *FindSection(const std::string &name);
  const Section *FindSection(const std::string &name) const;
  Section &AddSection(const std::string &name);
  // ParseText; false (and the store left empty) when stop answers true.
  bool ParseLines(const char *text, size_t length, const std::function<bool()> &stop);
  static bool WriteInPlace(const std::string &path, const std::string &text);
  std::vector<Section> Data;
  std::unordered_map<std::string, size_t> SectionIndex; // folded name → section
  int32_t Malformed = 0;
};

} // namespace hostkit
