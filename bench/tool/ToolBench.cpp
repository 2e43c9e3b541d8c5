// A 30-frame full-HD sequence with Lighted, Shaded, Fade, Volumic Haze and
// Raytracing on, lit in one run by the plug-in alone through the stand-in
// host (frames already in memory) and then through the whole solvane tool
// (PNG files in, PNG files out) at a few --png-level values. Reports the
// throughputs, the tool's own account of where its time went (its --stats
// line), its encoding time and file size a frame, its wall time against its
// own render time, and its render time against the plug-in's alone. Last,
// the encoder alone on the lit frames at each level with both compressors,
// beside libpng's level 3 with its per-row filter search (how the tool wrote
// files before), in processor time of the encoding thread, and the
// straight-alpha conversions alone on the lit frames.
//
// SOLVANE_BENCH_BASELINE=PATH names another solvane binary (an older build,
// its plug-in beside it): the whole tool at the default level then runs
// both, alternating, SOLVANE_BENCH_ROUNDS times (default 1), so that the two
// are compared on the same machine load.
#include "hostkit/HostSession.h"
#include "tools/FramePipeline.h"
#include "hostkit/PixelConvert.h"
#include "hostkit/png/PngFile.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t Width = 1920, Height = 1080, Frames = 30;

// Other users of the machine may run the benchmark at the same time.
fs::path Folder() {
  static const fs::path folder =
      fs::temp_directory_path() / ("solvane-tool-bench-" + std::to_string(getpid()));
  return folder;
}

// The plug-in's own time for the sequence, measured first in the same run,
// and the frames it lit.
double PluginAloneSeconds = 0;
std::vector<hostkit::RgbaImage> LitFrames;

// Frame i: a few soft-edged discs and bars drifting across transparency.
hostkit::RgbaImage DrawFrame(int32_t frame) {
  hostkit::RgbaImage image;
  image.Width = Width;
  image.Height = Height;
  image.Pixels.assign(size_t(Width) * Height * 4, 0);
  struct Disc {
    double X, Y, R;
    uint8_t C[3];
  };
  const Disc discs[] = {{300.0 + frame * 12, 400, 160, {220, 90, 40}},
                        {1200, 300.0 + frame * 5, 120, {60, 140, 220}},
                        {1500.0 - frame * 8, 800, 200, {90, 200, 100}}};
  for (int32_t y = 0; y < Height; ++y) {
    uint8_t *q = image.Pixels.data() + size_t(y) * Width * 4;
    for (int32_t x = 0; x < Width; ++x, q += 4) {
      for (const Disc &d : discs) {
        const double cover = std::clamp(d.R + 0.5 - std::hypot(x - d.X, y - d.Y), 0.0, 1.0);
        if (cover <= 0) continue;
        q[0] = d.C[0];
        q[1] = d.C[1];
        q[2] = d.C[2];
        q[3] = uint8_t(std::max<double>(q[3], cover * 255));
      }
      if (y > 900 && y < 940 && x > 100 && x < 1800) {
        q[0] = q[1] = q[2] = 200;
        q[3] = 255;
      }
    }
  }
  return image;
}

std::vector<std::string> &InputPaths() {
  static std::vector<std::string> paths;
  if (!paths.empty()) return paths;
  fs::create_directories(Folder() / "in");
  for (int32_t i = 0; i < Frames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%02d.png", i);
    const std::string path = (Folder() / "in" / name).string();
    std::string error;
    // Written with zlib, as most software writes PNGs: zlib inflates what
    // libdeflate writes of such nearly empty frames markedly more slowly.
    const hostkit::PngWriteOptions zlib{hostkit::DefaultPngLevel, hostkit::PngFilter::Up,
                                        hostkit::PngDeflater::Zlib};
    if (!fs::exists(path) && !hostkit::WritePngFile(path, DrawFrame(i), error, zlib))
      std::fprintf(stderr, "%s\n", error.c_str());
    paths.push_back(path);
  }
  return paths;
}

const char *const Settings[] = {"LIGHTEN=1", "DARKEN=1",    "DISTANCEFADE=1", "GLOW=1",
                                "RAYS=1",    "FALLOFF=900", "SAMPLESIZE=2"};

// key=value pairs of the tool's stats line.
std::map<std::string, double> ParseStats(const std::string &text) {
  std::map<std::string, double> stats;
  const size_t at = text.find("stats ");
  if (at == std::string::npos) return stats;
  std::istringstream in(text.substr(at + 6));
  std::string pair;
  while (in >> pair) {
    const size_t eq = pair.find('=');
    if (eq != std::string::npos) stats[pair.substr(0, eq)] = std::atof(pair.c_str() + eq + 1);
  }
  return stats;
}

// The tool at path, at --png-level state.range(0).
void WholeTool(benchmark::State &state, const std::string &tool) {
  const std::vector<std::string> &inputs = InputPaths();
  std::string command = "'" + tool + "' render";
  for (const std::string &input : inputs)
    command += " '" + input + "'";
  const fs::path out = Folder() / "out";
  fs::remove_all(out);
  fs::create_directories(out);
  command += " -o '" + out.string() + "/' --yes --quiet --stats --light 960,200 --prefs '" +
             (Folder() / "prefs.ini").string() + "' --png-level " + std::to_string(state.range(0));
  for (const char *set : Settings)
    command += std::string(" --set ") + set;
  command += " 2>'" + (Folder() / "stats.txt").string() + "'";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the tool failed");
  }
  std::ifstream in(Folder() / "stats.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::map<std::string, double> stats = ParseStats(text.str());
  for (const auto &[key, value] : stats)
    state.counters[key] = value;
  state.counters["frames_per_s"] = benchmark::Counter(Frames, benchmark::Counter::kIsRate);
  double bytes = 0;
  for (const fs::directory_entry &file : fs::directory_iterator(out))
    bytes += double(file.file_size());
  state.counters["KB_per_frame"] = bytes / 1024 / Frames;
  state.counters["encode_cpu_ms_per_frame"] = stats["encode_cpu"] * 1000 / Frames;
  state.counters["convert_in_ms_per_frame"] = stats["convert_in"] * 1000 / Frames;
  state.counters["convert_out_ms_per_frame"] = stats["convert_out"] * 1000 / Frames;
  state.counters["outside_render_ms"] = (stats["wall"] - stats["render"]) * 1000;
  if (stats["render"] > 0) state.counters["wall_over_render"] = stats["wall"] / stats["render"];
  if (PluginAloneSeconds > 0)
    state.counters["render_over_alone"] = stats["render"] / PluginAloneSeconds;
  fs::remove_all(out);
}

void PluginAlone(benchmark::State &state) {
  const std::vector<std::string> &inputs = InputPaths();
  std::vector<hostkit::HostImage> decoded(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    hostkit::RgbaImage image;
    std::string error;
    hostkit::ReadPngFile(inputs[i], image, error);
    hostkit::PngToHost(image, hostkit::ChannelOrder{}, hostkit::AlphaMode::Straight, decoded[i]);
  }
  hostkit::PluginLibrary library;
  std::string error;
  if (!library.Load(SOLVANE_PLUGIN_PATH, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<hostkit::HostImage> frames = decoded;
    hostkit::HostSession host(library.Entry());
    host.SetProcessorCount(int32_t(std::thread::hardware_concurrency()));
    host.SetImage(frames[0]);
    host.Open();
    host.Parameters();
    for (int32_t item : {10, 11, 12, 13, 14})
      host.UserCheck(item, 1);
    host.UserType(9, "900");
    host.UserType(18, "2");
    host.UserType(2, "960");
    host.UserType(3, "200");
    host.SetSequence(&frames);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    host.UserClick(8);
    PluginAloneSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(PluginAloneSeconds);
    state.PauseTiming();
    LitFrames.resize(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
      hostkit::HostToPng(frames[i], hostkit::ChannelOrder{}, hostkit::AlphaMode::Straight, nullptr,
                         LitFrames[i]);
    host.UserClosePanel(0);
    host.Close();
    state.ResumeTiming();
  }
  state.counters["frames_per_s"] = benchmark::Counter(Frames, benchmark::Counter::kIsRate);
}

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// libpng at level 3 with its default filter search over all five filters.
bool EncodeWithLibpng(const hostkit::RgbaImage &image, std::vector<uint8_t> &out) {
  out.clear();
  // Nothing with a destructor may be made after the setjmp (libpng longjmps).
  std::vector<png_bytep> rows(size_t(image.Height));
  for (size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(image.Pixels.data() + y * size_t(image.Width) * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, png_uint_32(image.Width), png_uint_32(image.Height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The lit frames through the encoder: state.range(0) 0 zlib, 1 libdeflate,
// 2 libpng's search (level 3); state.range(1) the level.
void Encode(benchmark::State &state) {
  const auto deflater =
      state.range(0) == 1 ? hostkit::PngDeflater::Libdeflate : hostkit::PngDeflater::Zlib;
  if (LitFrames.empty() || !hostkit::DeflaterAvailable(deflater)) {
    state.SkipWithError("no lit frames or no such compressor");
    return;
  }
  const hostkit::PngWriteOptions options{int32_t(state.range(1)), hostkit::PngFilter::Up, deflater};
  hostkit::PngScratch scratch;
  std::vector<uint8_t> file;
  std::string error;
  double processor = 0, bytes = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    for (const hostkit::RgbaImage &image : LitFrames) {
      const double start = solvanetool::ThreadProcessorSeconds();
      const bool good = state.range(0) == 2
                            ? EncodeWithLibpng(image, file)
                            : hostkit::EncodePng(image, options, file, error, &scratch);
      processor += solvanetool::ThreadProcessorSeconds() - start;
      if (!good) state.SkipWithError("the encoder failed");
      bytes += double(file.size());
      ++frames;
    }
  }
  state.counters["cpu_ms_per_frame"] = processor * 1000 / double(frames);
  state.counters["KB_per_frame"] = bytes / 1024 / double(frames);
}

// The conversions alone on the lit frames, one thread: state.range(0) 0 in
// (straight to the host's premultiplied BGRA), 1 out (back, with the
// untouched pixels restored from the frame it came from).
void Convert(benchmark::State &state) {
  if (LitFrames.empty()) {
    state.SkipWithError("no lit frames");
    return;
  }
  std::vector<hostkit::HostImage> host(LitFrames.size());
  for (size_t i = 0; i < LitFrames.size(); ++i)
    hostkit::PngToHost(LitFrames[i], hostkit::ChannelOrder{}, hostkit::AlphaMode::Straight,
                       host[i]);
  hostkit::RgbaImage straight;
  double processor = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < LitFrames.size(); ++i) {
      const double start = solvanetool::ThreadProcessorSeconds();
      if (state.range(0) == 0)
        hostkit::PngToHost(LitFrames[i], hostkit::ChannelOrder{}, hostkit::AlphaMode::Straight,
                           host[i]);
      else
        hostkit::HostToPng(host[i], hostkit::ChannelOrder{}, hostkit::AlphaMode::Straight,
                           &LitFrames[i], straight);
      processor += solvanetool::ThreadProcessorSeconds() - start;
      ++frames;
    }
  }
  state.counters["cpu_ms_per_frame"] = processor * 1000 / double(frames);
}

BENCHMARK(PluginAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

BENCHMARK(Encode)
    ->ArgNames({"codec", "level"})
    ->Args({2, 3})
    ->ArgsProduct({{1, 0}, {1, 2, 3, 4, 6}})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Convert)->ArgName("out")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Registered here, after the plug-in alone, so that the rounds alternate.
  const char *baseline = std::getenv("SOLVANE_BENCH_BASELINE");
  const char *roundsText = std::getenv("SOLVANE_BENCH_ROUNDS");
  const int rounds = std::max(1, roundsText != nullptr ? std::atoi(roundsText) : 1);
  auto whole = [](const std::string &name, const std::string &tool, int64_t level) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [tool](benchmark::State &state) { WholeTool(state, tool); })
        ->ArgName("png_level")
        ->Arg(level)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  };
  for (int round = 1; round <= rounds; ++round) {
    const std::string suffix = rounds > 1 ? "/round" + std::to_string(round) : "";
    whole("WholeTool" + suffix, SOLVANE_TOOL_PATH, hostkit::DefaultPngLevel);
    if (baseline != nullptr && *baseline != 0)
      whole("WholeToolBaseline" + suffix, baseline, hostkit::DefaultPngLevel);
  }
  for (const int64_t level : {1, 6})
    whole("WholeTool", SOLVANE_TOOL_PATH, level);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code code;
  fs::remove_all(Folder(), code);
  return 0;
}
