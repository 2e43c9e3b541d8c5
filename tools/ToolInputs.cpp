// The tool's setting keys and their panel items, and the frames --frames
// chooses. No state beyond the constant key table.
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

bool ChosenFrames(const ToolOptions &options, int32_t &first, int32_t &last, std::string &error) {
  const int32_t n = int32_t(options.Inputs.size());
  first = 0;
  last = n - 1;
  if (!options.Frames) return true;
  // Both ends count from 0 and are included. With 5 inputs, 2-4 passes and 2-5 is refused. Only
  // the last frame is compared with the count; the pair's own order is taken as given.
  first = options.Frames->first;
  last = options.Frames->second;
  if (last < n) return true;
  error = "--frames " + std::to_string(first) + "-" + std::to_string(last) + ": the sequence has " +
          std::to_string(n) + " frame" + (n == 1 ? "" : "s") + ", 0 to " + std::to_string(n - 1);
  return false;
}

} // namespace solvanetool
