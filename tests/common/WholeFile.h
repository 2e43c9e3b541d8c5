// A file's bytes read at once, for tests that compare what was written with
// what they expect. Empty when the file cannot be opened. No state.
#pragma once

#include <cstdio>
#include <string>

namespace testfiles {

inline std::string ReadWholeFile(const std::string &path) {
  std::string bytes;
  FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.append(chunk, got);
  std::fclose(file);
  return bytes;
}

} // namespace testfiles
