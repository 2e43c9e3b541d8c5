// Draws the example sprites: small opaque shapes with soft antialiased edges
// on a transparent ground, a character's silhouette, an opaque landscape under
// a transparent sky, and a short sequence of a shape passing by. Each pixel's
// coverage is found by 4x4 supersampling of the shape's inside test. With
// --checkerboard it instead lays a PNG over a grey checkerboard, so that
// pictures of lit sprites show their transparency. No state.
#include "hostkit/png/PngFile.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using hostkit::RgbaImage;
using Inside = std::function<bool(double x, double y)>;

constexpr double Pi = 3.14159265358979323846;

hostkit::RgbaImage Blank(int32_t width, int32_t height) {
  hostkit::RgbaImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(size_t(width) * size_t(height) * 4, 0);
  return image;
}

// Paints colour (straight RGB) over the image where the shape covers it,
// with the coverage as alpha ("over" compositing in straight alpha).
void Paint(hostkit::RgbaImage &image, const Inside &inside, uint8_t r, uint8_t g, uint8_t b) {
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

// Every point within radius of the segment from (x0, y0) to (x1, y1).
Inside Capsule(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) {
    const double ux = x1 - x0, uy = y1 - y0;
    double t = ((x - x0) * ux + (y - y0) * uy) / (ux * ux + uy * uy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const double dx = x - (x0 + t * ux), dy = y - (y0 + t * uy);
    return dx * dx + dy * dy <= radius * radius;
  };
}

// The triangle's inside, by the sign of each edge's cross product.
Inside Triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  return [=](double x, double y) {
    const double e0 = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
    const double e1 = (cx - bx) * (y - by) - (cy - by) * (x - bx);
    const double e2 = (ax - cx) * (y - cy) - (ay - cy) * (x - cx);
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
  };
}

// Below the curve y = base + amplitude × sin(x / period + phase).
Inside Hills(double base, double amplitude, double period, double phase) {
  return [=](double x, double y) { return y >= base + amplitude * std::sin(x / period + phase); };
}

// A figure seen from the front: sword raised in one hand, cape, belt and
// face in colours of their own, all opaque, so that only its outline meets
// transparency.
hostkit::RgbaImage Hero() {
  hostkit::RgbaImage hero = Blank(160, 200);
  Paint(hero, Triangle(80, 50, 38, 170, 122, 170), 120, 30, 40); // cape
  Paint(hero, Capsule(104, 74, 128, 40, 7), 200, 160, 120);      // raised arm
  Paint(hero, Capsule(131, 44, 150, 4, 3), 210, 215, 225);       // blade
  Paint(hero, Capsule(123, 40, 139, 48, 3), 150, 110, 40);       // hilt
  Paint(hero, Capsule(56, 74, 46, 124, 7), 200, 160, 120);       // other arm
  Paint(hero, Capsule(70, 130, 64, 182, 9), 60, 60, 90);         // legs
  Paint(hero, Capsule(90, 130, 96, 182, 9), 60, 60, 90);
  Paint(hero, Box(52, 180, 74, 190), 80, 50, 30); // boots
  Paint(hero, Box(86, 180, 108, 190), 80, 50, 30);
  Paint(hero, Capsule(68, 76, 92, 76, 14), 70, 110, 170); // shoulders
  Paint(hero, Box(60, 76, 100, 134), 70, 110, 170);       // tunic
  Paint(hero, Box(60, 118, 100, 126), 90, 60, 30);        // belt
  Paint(hero, Box(74, 52, 86, 66), 200, 160, 120);        // neck
  Paint(hero, Disc(80, 40, 17), 220, 180, 140);           // head
  Paint(
      hero, [](double x, double y) { return y < 38 && Disc(80, 40, 18)(x, y); }, 90, 60, 30);
  return hero;
}

// Hills, a house and a tree, opaque from the skyline down; the sky is clear.
hostkit::RgbaImage Landscape() {
  hostkit::RgbaImage land = Blank(256, 160);
  Paint(land, Hills(96, 14, 40, 0.5), 70, 100, 120);  // far hills
  Paint(land, Box(150, 62, 168, 120), 110, 100, 110); // tower
  Paint(land, Triangle(146, 62, 172, 62, 159, 44), 90, 60, 60);
  Paint(land, Capsule(52, 70, 52, 120, 4), 90, 60, 30); // tree
  Paint(land, Disc(52, 58, 20), 40, 120, 50);
  Paint(land, Disc(40, 70, 13), 40, 120, 50);
  Paint(land, Disc(64, 70, 13), 40, 120, 50);
  Paint(land, Hills(118, 8, 28, 2.0), 80, 140, 60);   // near hills
  Paint(land, Box(186, 96, 226, 126), 220, 200, 160); // house
  Paint(land, Triangle(180, 96, 232, 96, 206, 74), 170, 60, 40);
  Paint(land, Box(200, 108, 210, 126), 110, 70, 40);
  return land;
}

// The picture over a checkerboard of two greys, opaque.
hostkit::RgbaImage OverCheckerboard(const hostkit::RgbaImage &picture) {
  hostkit::RgbaImage out = picture;
  for (int32_t y = 0; y < out.Height; ++y)
    for (int32_t x = 0; x < out.Width; ++x) {
      uint8_t *q = out.Pixels.data() + (size_t(y) * size_t(out.Width) + size_t(x)) * 4;
      const double ground = ((x / 8 + y / 8) % 2 == 0) ? 200 : 150;
      const double a = q[3] / 255.0;
      for (int k = 0; k < 3; ++k)
        q[k] = uint8_t(std::lround(q[k] * a + ground * (1 - a)));
      q[3] = 255;
    }
  return out;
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

bool Save(const std::string &folder, const std::string &name, const hostkit::RgbaImage &image) {
  std::string error;
  if (!hostkit::WritePngFile(folder + "/" + name, image, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 4 && std::string(argv[1]) == "--checkerboard") {
    hostkit::RgbaImage picture;
    std::string error;
    if (!hostkit::ReadPngFile(argv[2], picture, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    return hostkit::WritePngFile(argv[3], OverCheckerboard(picture), error) ? 0 : 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sprites FOLDER\n       make-sprites --checkerboard IN OUT\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool good = true;

  hostkit::RgbaImage orb = Blank(160, 160);
  Paint(orb, Disc(80, 80, 56), 210, 90, 40);
  Paint(orb, Disc(62, 62, 18), 250, 180, 90);
  good = Save(folder, "orb.png", orb) && good;

  hostkit::RgbaImage star = Blank(160, 160);
  Paint(star, Star(80, 84, 70, 30, 5), 240, 200, 40);
  good = Save(folder, "star.png", star) && good;

  hostkit::RgbaImage scene = Blank(256, 256);
  Paint(scene, Box(24, 150, 104, 230), 60, 120, 200);
  Paint(scene, Disc(180, 170, 44), 200, 60, 90);
  Paint(scene, Ring(128, 70, 22, 40), 90, 190, 100);
  Paint(scene, Star(60, 60, 28, 12, 6), 230, 230, 230);
  good = Save(folder, "scene.png", scene) && good;

  good = Save(folder, "hero.png", Hero()) && good;
  good = Save(folder, "landscape.png", Landscape()) && good;

  // Eight frames of a ring rolling from left to right past a block.
  for (int frame = 0; frame < 8; ++frame) {
    hostkit::RgbaImage image = Blank(128, 96);
    Paint(image, Box(54, 20, 74, 76), 120, 120, 130);
    Paint(image, Ring(16 + frame * 13.5, 58, 8, 16), 220, 120, 60);
    char name[64];
    std::snprintf(name, sizeof name, "sequence/frame%02d.png", frame);
    good = Save(folder, name, image) && good;
  }
  return good ? 0 : 1;
}
