// tool_png_same A B: exit 0 when the two PNG files hold the same pixels,
// 1 (with the first difference) when they do not, 2 when one cannot be
// read. Built for both targets: the minimal host's test compares with it
// natively and under wine, and the Windows tool's test under wine.
#include "TwoPngs.h"

#include <cstdio>

int main(int argc, char **argv) {
  hostkit::RgbaImage a, b;
  if (!ReadTwoPngs(argc, argv, 2, "tool_png_same A.png B.png", a, b)) return 2;
  if (a.Width != b.Width || a.Height != b.Height) {
    std::fprintf(stderr, "%s is %dx%d, %s is %dx%d\n", argv[1], a.Width, a.Height, argv[2], b.Width,
                 b.Height);
    return 1;
  }
  for (size_t i = 0; i < a.Pixels.size(); i += 4) {
    for (size_t k = 0; k < 4; ++k) {
      if (a.Pixels[i + k] == b.Pixels[i + k]) continue;
      const size_t pixel = i / 4;
      std::fprintf(stderr,
                   "%s and %s differ first at (%zu, %zu): %d %d %d %d against %d %d %d %d\n",
                   argv[1], argv[2], pixel % size_t(a.Width), pixel / size_t(a.Width), a.Pixels[i],
                   a.Pixels[i + 1], a.Pixels[i + 2], a.Pixels[i + 3], b.Pixels[i], b.Pixels[i + 1],
                   b.Pixels[i + 2], b.Pixels[i + 3]);
      return 1;
    }
  }
  return 0;
}
