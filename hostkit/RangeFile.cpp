// Reading a colour range file. No state.
#include "hostkit/RangeFile.h"

#include "hostkit/HostText.h"

namespace hostkit {

// Reads the colours into range, one per line, through a callback that ReadWordLines is given, then
// insists on exactly 256 of them.
bool ReadRangeFile(const std::string &path, std::vector<std::array<uint8_t, 4>> &range,
                   std::string &error) {
  range.clear();
  const auto entry = [&range](const std::vector<std::string> &words, std::string &why) {
    std::array<uint8_t, 4> rgba{};
    int32_t v = 0;
    bool good = words.size() == 4;
    for (size_t k = 0; good && k < 4; ++k) {
      // The range is tested before the narrowing to a byte, where 256 would become 0. The first
      // bad word ends the loop.
      good = IntegerText(words[k], v) && v >= 0 && v <= 255;
      rgba[k] = uint8_t(v);
    }
    if (!good) why = "a colour range line is \"r g b a\", four integers 0 to 255";
    if (good) range.push_back(rgba);
    return good;
  };
  if (!ReadWordLines(path, "the colour range", LargestRangeFile, entry, error)) return false;
  if (range.size() != 256) {
    error = path + ": a colour range has 256 lines, this one " + std::to_string(range.size());
    return false;
  }
  return true;
}

} // namespace hostkit
