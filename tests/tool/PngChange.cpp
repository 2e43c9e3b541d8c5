// tool_png_change BEFORE AFTER PERCENT: exit 0 when at least PERCENT % of the
// pixels changed visibly from BEFORE to AFTER, 1 (saying how many did) when
// fewer did, 2 when a file cannot be read or the sizes differ. A pixel
// changed visibly when, laid over mid grey, one of its colours moved by
// VisibleStep or more.
#include "TwoPngs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int VisibleStep = 24;

// One colour byte of a straight-alpha pixel laid over mid grey.
int OverGrey(const uint8_t *pixel, int k) {
  return (pixel[k] * pixel[3] + 128 * (255 - pixel[3])) / 255;
}

} // namespace

int main(int argc, char **argv) {
  hostkit::RgbaImage a, b;
  if (!ReadTwoPngs(argc, argv, 3, "tool_png_change BEFORE.png AFTER.png PERCENT", a, b)) return 2;
  if (a.Width != b.Width || a.Height != b.Height || a.Pixels.empty()) {
    std::fprintf(stderr, "%s and %s differ in size\n", argv[1], argv[2]);
    return 2;
  }
  size_t changed = 0;
  for (size_t i = 0; i < a.Pixels.size(); i += 4)
    for (int k = 0; k < 3; ++k)
      if (std::abs(OverGrey(&a.Pixels[i], k) - OverGrey(&b.Pixels[i], k)) >= VisibleStep) {
        ++changed;
        break;
      }
  const double percent = 100.0 * double(changed) / double(a.Pixels.size() / 4);
  const double wanted = std::atof(argv[3]);
  std::printf("%s: %.1f %% of the pixels changed visibly\n", argv[2], percent);
  return percent >= wanted ? 0 : 1;
}
