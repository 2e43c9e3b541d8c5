// Frame names from a pattern. No state.
#include "hostkit/FramePattern.h"

#include <cstdio>

namespace hostkit {

bool IsFramePattern(const std::string &pattern) {
  int conversions = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
      ++j;
    // j - i counts the percent sign and the digits: %04d gives 3, while four digits give 5 and are
    // refused.
    if (j >= pattern.size() || pattern[j] != 'd' || j - i > 4) return false;
    ++conversions;
    i = j;
  }
  return conversions == 1;
}

// The pattern itself is the format and gets one int, so it must have passed IsFramePattern: a
// second conversion would read an argument never given.
std::string FramePatternPath(const std::string &pattern, int32_t frame) {
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, pattern.c_str(), int(frame));
  return buffer;
}

} // namespace hostkit
