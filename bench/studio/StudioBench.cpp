// The studio at full HD, in its real window: the time from a change of a
// setting (the light's X typed into its box) to the new pixels on the
// screen, beside the host-side render time of the same change, and the
// interface's frame times while the render runs, for all four options with
// and without Raytracing and for each option alone; and on an 8000 x 8000
// image, the time from the pointer's move (the host's position message
// while a live render runs) to the marker and the X box showing it. Run
// under an X server:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/release/bin/studio_bench
#include "hostkit/png/PngFile.h"
#include "studio/HostSide.h"
#include "studio/StudioLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

constexpr int32_t Width = 1920, Height = 1080;
constexpr int Changes = 12;

// A frame of opaque discs and bars over a transparent ground.
std::string DiscsImage(int32_t width, int32_t height) {
  static std::map<int32_t, std::string> paths;
  std::string &path = paths[width];
  if (!path.empty()) return path;
  hostkit::RgbaImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(size_t(width) * size_t(height) * 4, 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t *p = &image.Pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
      const bool disc = std::hypot(x % 480 - 240, y % 360 - 180) < 120;
      const bool bar = (x / 40) % 7 == 0 && y > 100 && y < 980;
      if (disc || bar) {
        p[0] = uint8_t(disc ? 200 : 60);
        p[1] = uint8_t(disc ? 90 : 140);
        p[2] = uint8_t(disc ? 60 : 220);
        p[3] = 255;
      }
    }
  path = (std::filesystem::temp_directory_path() /
          ("studio-bench-" + std::to_string(getpid()) + "-" + std::to_string(width) + ".png"))
             .string();
  std::string error;
  if (!hostkit::WritePngFile(path, image, error)) std::abort();
  return path;
}

// The benchmark's clocks on the window: from a change it armed to the frame
// that showed the change's pixels, and every frame's interval and work.
class Clocks : public studio::WindowWatcher {
public:
  using Clock = std::chrono::steady_clock;
  void Arm() {
    ChangeSent = Clock::now();
    Awaiting = true;
  }
  bool Waiting() const { return Awaiting || PixelsThisFrame; }
  void ItemPlaced(int32_t, ImVec2, ImVec2) override {}
  void ControlPlaced(const char *, ImVec2, ImVec2) override {}
  void LitUploaded() override {
    NewPixelsThisFrame = true;
    if (Awaiting) PixelsThisFrame = true; // timed once the frame is on the screen
    Awaiting = false;
  }
  void FrameDrawn(const studio::StudioWindow &, const studio::HostView &view) override {
    const auto now = Clock::now();
    if (view.Rendering && LastFrame.time_since_epoch().count() != 0)
      RenderFrameTimes.push_back(
          std::chrono::duration<double, std::milli>(now - LastFrame).count());
    LastFrame = now;
  }
  void FrameShown(double workMs, bool rendering) override {
    if (PixelsThisFrame)
      ChangeToScreenMs.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - ChangeSent).count());
    PixelsThisFrame = false;
    (rendering ? RenderFrameWork : IdleFrameWork).push_back(workMs);
    if (NewPixelsThisFrame) NewPixelsFrameWork.push_back(workMs);
    NewPixelsThisFrame = false;
  }

  std::vector<double> ChangeToScreenMs;
  std::vector<double> RenderFrameTimes; // intervals of the frames drawn while a render ran
  std::vector<double> RenderFrameWork, IdleFrameWork, NewPixelsFrameWork;

private:
  Clock::time_point ChangeSent{}, LastFrame{};
  bool Awaiting = false, PixelsThisFrame = false, NewPixelsThisFrame = false;
};

// Nearest-rank percentile, with p from 0 to 1. Takes its own copy because it sorts. For 12 values,
// p 0.5 gives 0.5 * 11 + 0.5 = 6, the seventh smallest; p 0 gives the smallest and p 1 the
// largest. An empty list gives 0.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// A run of the studio on this image with a preference store of its own.
studio::StudioOptions BenchRun(const std::string &image) {
  studio::StudioOptions run;
  run.Images = {image};
  run.PreferencesPath = (std::filesystem::temp_directory_path() /
                         ("studio-bench-" + std::to_string(getpid()) + ".ini"))
                            .string();
  std::filesystem::remove(run.PreferencesPath);
  run.Threads = std::getenv("STUDIO_BENCH_THREADS")
                    ? std::atoi(std::getenv("STUDIO_BENCH_THREADS"))
                    : int32_t(std::max(1u, std::thread::hardware_concurrency()));
  return run;
}

void StudioChangeToScreen(benchmark::State &state, std::vector<int32_t> options) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  for (auto _ : state) {
    studio::StudioOptions run = BenchRun(DiscsImage(Width, Height));
    int phase = 0, changes = 0;
    std::vector<double> screen, host, frames, work, idle, newPixels;
    Clocks clocks;
    const auto drive = [&](studio::StudioWindow &window, studio::HostThread &thread) {
      const auto view = thread.View();
      if (!thread.Idle() || clocks.Waiting()) return true;
      if (phase == 0 && view->Panel.Open) {
        for (int32_t item : options)
          window.Change([item](studio::HostSide &side) { side.Check(item, 1); });
        phase = 1;
        return true;
      }
      if (phase == 1 && view->Renders > 0) {
        clocks.ChangeToScreenMs.clear();
        clocks.RenderFrameTimes.clear();
        clocks.NewPixelsFrameWork.clear();
        phase = 2;
      }
      if (phase == 2) {
        if (changes > 0) host.push_back(view->LastRenderMs);
        if (changes == Changes) {
          screen = clocks.ChangeToScreenMs;
          frames = clocks.RenderFrameTimes;
          work = clocks.RenderFrameWork;
          idle = clocks.IdleFrameWork;
          newPixels = clocks.NewPixelsFrameWork;
          return false;
        }
        const std::string x = changes % 2 == 0 ? "961" : "960";
        clocks.Arm();
        window.Change([x](studio::HostSide &side) { side.Type(ItemLightX, x); });
        ++changes;
      }
      return true;
    };
    const int status = studio::RunStudio(run, drive, &clocks);
    if (status != 0 || screen.empty()) {
      state.SkipWithError("the studio did not run");
      return;
    }
    const double screenMedian = Percentile(screen, 0.5), hostMedian = Percentile(host, 0.5);
    state.SetIterationTime(screenMedian / 1000);
    state.counters["screen_ms_min"] = Percentile(screen, 0);
    state.counters["screen_ms_median"] = screenMedian;
    state.counters["screen_ms_max"] = Percentile(screen, 1);
    state.counters["render_ms_median"] = hostMedian;
    state.counters["screen_over_render"] = hostMedian > 0 ? screenMedian / hostMedian : 0;
    state.counters["frame_ms_p50"] = Percentile(frames, 0.5);
    state.counters["frame_ms_p95"] = Percentile(frames, 0.95);
    state.counters["frame_ms_max"] = Percentile(frames, 1);
    state.counters["work_ms_p50"] = Percentile(work, 0.5);
    state.counters["work_ms_max"] = Percentile(work, 1);
    state.counters["idle_work_ms_p50"] = Percentile(idle, 0.5);
    state.counters["new_pixels_work_ms_p50"] = Percentile(newPixels, 0.5);
    state.counters["new_pixels_work_ms_max"] = Percentile(newPixels, 1);
    state.counters["frames_during_renders"] = double(frames.size());
  }
}

// On a large image the pointer moves over the canvas while the live render
// of the last position runs: each position must reach the marker (the
// plug-in's ghost lines) and the X box of the next frames drawn, without
// waiting for a render to finish.
void StudioPositionToScreen(benchmark::State &state, int32_t side) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X display: run under xvfb-run");
    return;
  }
  for (auto _ : state) {
    studio::StudioOptions run = BenchRun(DiscsImage(side, side));
    using Clock = std::chrono::steady_clock;
    int phase = 0, moves = 0;
    double posted = 0;
    Clock::time_point sent{};
    std::vector<double> toScreen, renders;
    const auto drive = [&](studio::StudioWindow &window, studio::HostThread &thread) {
      const auto view = thread.View();
      if (phase == 0 && view->Panel.Open && thread.Idle()) {
        window.Change([](studio::HostSide &s) { s.Check(10, 1); }); // Lighted
        window.Change([](studio::HostSide &s) { s.Click(ItemSet); });
        phase = 1;
        return true;
      }
      if (phase == 1 && view->Picking && view->Renders > 0 && thread.Idle()) phase = 2;
      if (phase != 2) return true;
      // The frame drawn from this view shows the position once the view holds it.
      if (moves > 0 && posted >= 0 && view->LightX == posted && !view->Ghosts.empty()) {
        toScreen.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        renders.push_back(view->LastRenderMs);
        posted = -1;
      }
      // The next move comes while the render of the last one still runs.
      if (posted < 0 || moves == 0) {
        if (moves == Changes) return false;
        posted = double(side / 2 + (moves % 2 == 0 ? 40 : -40));
        const double x = posted, y = double(side / 2);
        sent = Clock::now();
        window.Change([x, y](studio::HostSide &s) { s.PointAt(x, y); });
        ++moves;
      }
      return true;
    };
    const int status = studio::RunStudio(run, drive, nullptr);
    if (status != 0 || toScreen.empty()) {
      state.SkipWithError("the studio did not run");
      return;
    }
    state.SetIterationTime(Percentile(toScreen, 0.5) / 1000);
    state.counters["position_ms_median"] = Percentile(toScreen, 0.5);
    state.counters["position_ms_max"] = Percentile(toScreen, 1);
    state.counters["render_ms_median"] = Percentile(renders, 0.5);
    state.counters["position_over_render"] =
        Percentile(renders, 0.5) > 0 ? Percentile(toScreen, 0.5) / Percentile(renders, 0.5) : 0;
    state.counters["moves"] = double(toScreen.size());
  }
}

BENCHMARK_CAPTURE(StudioPositionToScreen, Side8000, 8000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Items of the panel: Lighted 10, Shaded 11, Fade 12, Volumic Haze 13, Raytracing 14.
BENCHMARK_CAPTURE(StudioChangeToScreen, AllFourNoRaytracing, std::vector<int32_t>{10, 11, 12, 13})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StudioChangeToScreen, AllFourAndRaytracing,
                  std::vector<int32_t>{10, 11, 12, 13, 14})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StudioChangeToScreen, LightedAlone, std::vector<int32_t>{10})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StudioChangeToScreen, ShadedAlone, std::vector<int32_t>{11})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StudioChangeToScreen, FadeAlone, std::vector<int32_t>{12})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StudioChangeToScreen, HazeAlone, std::vector<int32_t>{13})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
