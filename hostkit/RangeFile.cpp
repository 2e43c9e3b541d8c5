// Reading a colour range file. No state.
#include "hostkit/RangeFile.h"

#include "hostkit/HostText.h"

#include <fstream>

namespace hostkit {

bool ReadRangeFile(const std::string &path, std::vector<std::array<uint8_t, 4>> &range,
                   std::string &error) {
  std::ifstream in;
  if (!OpenOptionFile(path, "the colour range", LargestRangeFile, in, error)) return false;
  range.clear();
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    std::array<uint8_t, 4> entry{};
    int32_t v = 0;
    bool good = words.size() == 4;
    for (size_t k = 0; good && k < 4; ++k) {
      good = IntegerText(words[k], v) && v >= 0 && v <= 255;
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

} // namespace hostkit
