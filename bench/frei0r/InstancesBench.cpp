// Frames per second of the frei0r filter's instances in parallel, as a host
// that runs several filter chains at once does: one instance on one thread,
// then four instances on four threads at once, each on its own thread only
// (processors 1), 640 × 360 frames with all four options and Raytracing.
// Prints the ratio of the four's frames to the one's, measured in one run,
// and checks that every frame has the one instance's bytes.
//   frei0r_instances_bench [FRAMES] [REPEATS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <frei0r.h>
}

#include "bench/common/SelfTimed.h"

namespace {

constexpr unsigned Width = 640, Height = 360;

std::vector<uint32_t> SceneFrame() {
  std::vector<uint32_t> frame(size_t(Width) * Height, 0);
  for (unsigned y = 0; y < Height; ++y)
    for (unsigned x = 0; x < Width; ++x) {
      const double d = std::hypot(double(x) - 250.0, double(y) - 170.0);
      uint8_t px[4] = {0, 0, 0, 0};
      if (d < 90.0)
        px[0] = uint8_t(200 + x % 50), px[1] = uint8_t(90 + y % 100), px[2] = 40, px[3] = 255;
      else if (y > 280 && y < 290)
        px[0] = 30, px[1] = 160, px[2] = 220, px[3] = uint8_t(60 + x % 150);
      std::memcpy(&frame[size_t(y) * Width + x], px, 4);
    }
  return frame;
}

f0r_instance_t MakeInstance() {
  f0r_instance_t instance = f0r_construct(Width, Height);
  const std::pair<int, double> params[] = {{1, 0.3}, {2, 0.4}, {4, 1}, {5, 1},   {6, 1},
                                           {7, 1},   {8, 1},   {9, 1}, {21, 900}};
  for (auto [index, value] : params)
    f0r_set_param_value(instance, &value, index);
  return instance;
}

// Renders frames frames on one instance; false if one differs from expected.
bool RenderFrames(int frames, const std::vector<uint32_t> &in,
                  const std::vector<uint32_t> &expected) {
  f0r_instance_t instance = MakeInstance();
  std::vector<uint32_t> out(in.size());
  bool same = true;
  for (int k = 0; k < frames; ++k) {
    f0r_update(instance, k * 40.0, in.data(), out.data());
    same = same && out == expected;
  }
  f0r_destruct(instance);
  return same;
}

} // namespace

int main(int argc, char **argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 12;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::vector<uint32_t> in = SceneFrame();
  std::vector<uint32_t> expected(in.size());
  {
    f0r_instance_t instance = MakeInstance();
    f0r_update(instance, 0.0, in.data(), expected.data());
    f0r_destruct(instance);
  }
  if (expected == in) {
    std::fprintf(stderr, "the frame came out unlit\n");
    return 1;
  }
  std::vector<double> ratios;
  bool same = true;
  for (int r = 0; r < repeats; ++r) {
    double start = Now();
    same = RenderFrames(frames, in, expected) && same;
    const double one = Now() - start;
    std::vector<std::thread> threads;
    std::vector<char> results(4, 1);
    start = Now();
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] { results[size_t(t)] = RenderFrames(frames, in, expected); });
    for (std::thread &t : threads)
      t.join();
    const double four = Now() - start;
    for (char ok : results)
      same = same && ok != 0;
    ratios.push_back((4.0 * frames / four) / (frames / one));
    std::printf("run %d: one instance %.1f frames/s, four at once %.1f frames/s, ratio %.2f\n",
                r + 1, frames * 1000.0 / one, 4.0 * frames * 1000.0 / four, ratios.back());
  }
  std::printf("median ratio of four instances' frames to one's: %.2f (%s bytes)\n", Median(ratios),
              same ? "the same" : "DIFFERENT");
  return same ? 0 : 1;
}
