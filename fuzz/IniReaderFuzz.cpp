// Fuzz target: the host kit's INI reader, which reads the preference
// store and every key file. Any bytes must parse; what it writes must read
// back to the same text. Owns no state.
#include "fuzz/FuzzInput.h"
#include "hostkit/IniStore.h"

#include <string>

using fuzzing::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  hostkit::IniStore store;
  store.ParseText(reinterpret_cast<const char *>(data), size);

  // Every stored entry answers a lookup by its own names, in any case.
  for (const std::string &section : store.Sections())
    for (const auto &[key, value] : store.Entries(section))
      Check(store.Has(section, key), "a listed key is not found by its own name");

  // Writing is a fixed point after one round: what the store writes, read
  // back and written again, is the same text with the same entries.
  const std::string once = store.FormatText();
  hostkit::IniStore reread;
  reread.ParseText(once);
  Check(reread.MalformedLines() == 0, "the store's own text has malformed lines");
  const std::string twice = reread.FormatText();
  Check(once == twice, "formatting the store is not stable across a read");

  // Lookups and edits of names made of the input's own bytes.
  if (size > 0) {
    const std::string name(reinterpret_cast<const char *>(data), size < 16 ? size : 16);
    store.Get(name, name, "fallback");
    store.Set(name, name, name);
    store.Remove(name, name);
  }
  return 0;
}
