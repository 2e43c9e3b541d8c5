// Draws the example sprites: small opaque shapes with soft antialiased edges
// on a transparent ground, and a short sequence of a shape passing by. Each
// pixel's coverage is found by 4x4 supersampling of the shape's inside test.
// No state; writes the PNGs into the folder given as its argument.
#include "tools/png/PngFile.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using solvanetool::RgbaImage;
using Inside = std::function<bool(double x, double y)>;

constexpr double Pi = 3.14159265358979323846;

RgbaImage Blank(int32_t width, int32_t height) {
  RgbaImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(size_t(width) * size_t(height) * 4, 0);
  return image;
}

// Paints colour (straight RGB) over the image where the shape covers it,
// with the coverage as alpha ("over" compositing in straight alpha).
void Paint(RgbaImage &image, const Inside &inside, uint8_t r, uint8_t g, uint8_t b) {
  for (int32_t y = 0; y < image.Height; ++y) {
    for (int32_t x = 0; x < image.Width; ++x) {
      int covered = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          covered += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4) ? 1 : 0;
      if (covered == 0) continue;
      uint8_t *q = image.Pixels.data() + (size_t(y) * size_t(image.Width) + size_t(x)) * 4;
      const double a = covered / 16.0, below = q[3] / 255.0;
      const double out = a + below * (1 - a);
      const uint8_t colour[3] = {r, g, b};
      for (int k = 0; k < 3; ++k)
        q[k] = uint8_t(std::lround((colour[k] * a + q[k] * below * (1 - a)) / out));
      q[3] = uint8_t(std::lround(out * 255));
    }
  }
}

Inside Disc(double cx, double cy, double radius) {
  return [=](double x, double y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  };
}

Inside Ring(double cx, double cy, double inner, double outer) {
  return [=](double x, double y) {
    const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    return d <= outer * outer && d >= inner * inner;
  };
}

Inside Box(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

// A star of points tips, by the angle of each point around its centre.
Inside Star(double cx, double cy, double outer, double inner, int points) {
  return [=](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    const double r = std::sqrt(dx * dx + dy * dy);
    double angle = std::atan2(dy, dx) + Pi / 2;
    const double sector = 2 * Pi / points;
    angle = std::fmod(angle + 4 * Pi, sector) / sector; // 0..1 within a tip
    const double t = std::fabs(angle - 0.5) * 2;        // 1 at a tip, 0 between
    return r <= inner + (outer - inner) * t;
  };
}

bool Save(const std::string &folder, const std::string &name, const RgbaImage &image) {
  std::string error;
  if (!solvanetool::WritePngFile(folder + "/" + name, image, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sprites FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool good = true;

  RgbaImage orb = Blank(160, 160);
  Paint(orb, Disc(80, 80, 56), 210, 90, 40);
  Paint(orb, Disc(62, 62, 18), 250, 180, 90);
  good = Save(folder, "orb.png", orb) && good;

  RgbaImage star = Blank(160, 160);
  Paint(star, Star(80, 84, 70, 30, 5), 240, 200, 40);
  good = Save(folder, "star.png", star) && good;

  RgbaImage scene = Blank(256, 256);
  Paint(scene, Box(24, 150, 104, 230), 60, 120, 200);
  Paint(scene, Disc(180, 170, 44), 200, 60, 90);
  Paint(scene, Ring(128, 70, 22, 40), 90, 190, 100);
  Paint(scene, Star(60, 60, 28, 12, 6), 230, 230, 230);
  good = Save(folder, "scene.png", scene) && good;

  // Eight frames of a ring rolling from left to right past a block.
  for (int frame = 0; frame < 8; ++frame) {
    RgbaImage image = Blank(128, 96);
    Paint(image, Box(54, 20, 74, 76), 120, 120, 130);
    Paint(image, Ring(16 + frame * 13.5, 58, 8, 16), 220, 120, 60);
    char name[64];
    std::snprintf(name, sizeof name, "sequence/frame%02d.png", frame);
    good = Save(folder, name, image) && good;
  }
  return good ? 0 : 1;
}
