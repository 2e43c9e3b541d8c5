// The driver benchmark's rig: a frame through PI_Work with service 968 timed.
// Owns the measured times of the last frame's calls.
#include "bench/driver/DriverRig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/PluginState.h"
#include "bench/common/BenchImage.h"
#include "plugin/RenderDriver.h"
#include "settings/RenderSettings.h"
#include "tests/common/LinkedPlugin.h"

int32_t Cores() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int32_t>(n);
}

// The render's call of service 968 is the frame's last: its duration, for the
// serial part; the calls before it are the preparation's.
double LastServiceMs = 0, ServiceMs = 0;
std::vector<double> CallMs;

namespace {

int32_t SOLVANE_CDECL TimedDispatch(FilterRecord *record, int32_t service, HostWord *block) {
  if (service != ServiceRunOnAllProcessors)
    return hostkit::HostSession::Dispatch(record, service, block);
  const double start = Now();
  const int32_t result = hostkit::HostSession::Dispatch(record, service, block);
  LastServiceMs = Now() - start;
  ServiceMs += LastServiceMs;
  CallMs.push_back(LastServiceMs);
  return result;
}

} // namespace

Rig::Rig() : Host(LinkedPluginEntryPoints()) {
  Host.SetHostVersion(6, 0);
  Host.SetImage(hostkit::HostImage::Filled(Width, Height, 0));
  Host.Open();
  Host.Parameters();
  Host.SetRecording(false);
  Host.Record().ServiceCall = TimedDispatch;
  Source = DrawBenchImage(Width, Height, Host.Record().AlphaIndex);
  Settings.Lighten = Settings.Darken = Settings.Glow = Settings.DistanceFade = 1;
  Settings.Rays = 1;
  Settings.Falloff = 1200;
  Settings.LightX = Width / 2.0;
  Settings.LightY = Height / 2.0;
}

Rig::Times Rig::Frame(int32_t threads) {
  std::memcpy(Host.Image().Pixels.data(), Source.data(), Source.size());
  ProcessorCount = threads == 0 ? 1 : std::max(Cores(), 2);
  Host.SetProcessorCount(std::max(threads, 1));
  // The host kit makes a new pool when its thread count changes; a
  // host keeps its pool from frame to frame, so this count's is made first.
  RunOnAllProcessors(
      &Host.Record(), [](int32_t, int32_t, int32_t, void *) -> int32_t SOLVANE_CDECL { return 1; },
      0, 0, nullptr);
  LastServiceMs = ServiceMs = 0;
  CallMs.clear();
  const double start = Now();
  if (Host.Work() != 1) {
    std::fprintf(stderr, "PI_Work stopped\n");
    std::exit(1);
  }
  const double frame = Now() - start;
  if (threads == 0) return {frame, frame, 0};
  return {frame, frame - LastServiceMs, ServiceMs - LastServiceMs};
}
