// The product's frame on one core, per option set: PI_Work on a drawn image
// (snapshot, preparation, fast pass, release) with the plug-in on the host's
// thread, beside one memcpy of the frame. Lone frames by default, each giving
// its memory back as a frame outside a sequence with the panel closed does;
// --sequence times them as the frames of one sequence instead, as the host
// drives it, the memory kept from one to the next. Every frame's bytes must
// equal those of the first lone frame. A plain self-timed program, so that
// the same source runs natively and as a 32-bit Windows program under wine;
// bench/product/compare.sh runs both side by side. Owns the frames it times.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/PluginState.h"
#include "bench/common/BenchImage.h"
#include "bench/common/SelfTimed.h"
#include "plugin/EntryPoints.h"
#include "settings/RenderSettings.h"

namespace {

struct OptionSet {
  const char *Name;
  bool Lighten, Darken, Glow, Fade, Rays, High;
};

constexpr OptionSet OptionSets[] = {
    {"Lighted", true, false, false, false, false, false},
    {"Shaded", false, true, false, false, false, false},
    {"Fade", false, false, false, true, false, false},
    {"Haze", false, false, true, false, false, false},
    {"AllFour", true, true, true, true, false, false},
    {"Fade+Rays", false, false, false, true, true, false},
    {"Haze+Rays", false, false, true, false, true, false},
    {"AllFour+Rays", true, true, true, true, true, false},
    {"AllFour+High", true, true, true, true, false, true},
};

// The settings of the other benchmarks: stored defaults, the light at the
// centre, Falloff 1200 covering a full-HD frame, a warm ramp.
void ApplyOptionSet(const OptionSet &o, int32_t width, int32_t height) {
  RenderSettings &s = Settings;
  s = BenchBaseSettings(width, height);
  s.Shadow = o.High ? 20 : 10;
  s.SampleSize = o.High ? 3 : 1;
  s.RenderMode = o.High ? 1 : 0;
  s.Lighten = o.Lighten;
  s.Darken = o.Darken;
  s.Glow = o.Glow;
  s.DistanceFade = o.Fade;
  s.Rays = o.Rays;
}

int Usage() {
  std::fprintf(stderr, "usage: product_bench [--frames N] [--size WIDTHxHEIGHT] [--only NAME] "
                       "[--sequence]\n");
  return 2;
}

// One frame of the host's image, restored from the source first as a host
// hands every frame its own pixels; the result of PI_Work, and the time of
// the entry points' calls in ms. Within a sequence the host brackets the
// frame with PI_Start and PI_Finish, frame `index` of `count` at index ÷ count.
struct FrameRun {
  int32_t Result;
  double Milliseconds;
};
FrameRun RenderFrame(FilterRecord &record, std::vector<uint8_t> &pixels,
                     const std::vector<uint8_t> &source, bool inSequence, int32_t index,
                     int32_t count) {
  std::memcpy(pixels.data(), source.data(), source.size());
  const double start = Now();
  if (inSequence && PI_Start(&record, double(index) / double(count), 0, 0) != 1) return {0, 0.0};
  const int32_t result = PI_Work(&record);
  if (inSequence) PI_Finish(&record);
  const double end = Now();
  return {result, end - start};
}

} // namespace

int main(int argc, char **argv) {
  int32_t frames = 5, width = 1920, height = 1080;
  const char *only = nullptr;
  bool sequence = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2) return Usage();
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--sequence") == 0) {
      sequence = true;
    } else {
      return Usage();
    }
  }
  if (frames < 1 || width < 1 || height < 1 || width > 16384 || height > 16384) return Usage();

  const std::vector<uint8_t> source = DrawBenchImage(width, height, 3);
  std::vector<uint8_t> pixels = source, copy(source.size());
  ImageBlock image{width, height, 0, pixels.data()};
  // No service dispatch: every service answers 0, as a host that draws
  // nothing would; the plug-in renders on this thread.
  FilterRecord record{};
  record.HostVersionMajor = 6;
  record.RedIndex = 0;
  record.GreenIndex = 1;
  record.BlueIndex = 2;
  record.AlphaIndex = 3;
  record.Image = &image;
  PI_Open(&record);
  ProcessorCount = 1;

  std::printf("# %s, %dx%d, one core, %s, ms a frame over %d frames after one to warm up\n",
              sizeof(void *) == 4 ? "32-bit" : "64-bit", width, height,
              sequence ? "the frames of one sequence" : "lone frames", frames);
  std::printf("%-14s %9s %9s\n", "option set", "best", "median");
  std::vector<double> times;
  std::vector<uint8_t> lone(source.size());
  for (const OptionSet &o : OptionSets) {
    if (only != nullptr && std::strcmp(only, o.Name) != 0) continue;
    ApplyOptionSet(o, width, height);
    // The bytes every frame must give: a lone frame's, which in the lone
    // mode is the frame that warms up.
    if (sequence) {
      if (RenderFrame(record, pixels, source, false, 0, 1).Result != 1) {
        std::fprintf(stderr, "PI_Work stopped on %s\n", o.Name);
        return 1;
      }
      std::memcpy(lone.data(), pixels.data(), pixels.size());
      // The lone frame gave its memory back: the sequence's first frame
      // takes it fresh, as a host's first frame does, and the rest keep it.
      if (PI_SequenceStart(&record, frames + 1) != 1) {
        std::fprintf(stderr, "PI_SequenceStart refused on %s\n", o.Name);
        return 1;
      }
    }
    times.clear();
    for (int32_t f = -1; f < frames; ++f) {
      const FrameRun run = RenderFrame(record, pixels, source, sequence, f + 1, frames + 1);
      if (run.Result != 1) {
        std::fprintf(stderr, "PI_Work stopped on %s\n", o.Name);
        return 1;
      }
      if (!sequence && f < 0) std::memcpy(lone.data(), pixels.data(), pixels.size());
      if (std::memcmp(lone.data(), pixels.data(), pixels.size()) != 0) {
        std::fprintf(stderr, "%s: frame %d of the %s differs from a lone frame\n", o.Name, f + 1,
                     sequence ? "sequence" : "lone frames");
        return 1;
      }
      if (f >= 0) times.push_back(run.Milliseconds);
    }
    if (sequence) PI_SequenceFinish(&record);
    std::printf("%-14s %9.2f %9.2f\n", o.Name, *std::min_element(times.begin(), times.end()),
                Median(times));
    std::fflush(stdout);
  }
  times.clear();
  for (int32_t f = -1; f < 4 * frames; ++f) {
    const double start = Now();
    std::memcpy(copy.data(), pixels.data(), pixels.size());
    const double end = Now();
    if (f >= 0) times.push_back(end - start);
  }
  volatile uint8_t keep = copy[copy.size() / 2];
  (void)keep;
  std::printf("%-14s %9.2f %9.2f\n", "memcpy", *std::min_element(times.begin(), times.end()),
              Median(times));
  PI_Close(&record);
  return 0;
}
