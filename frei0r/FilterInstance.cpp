// An instance's parameters as the host sets and reads them, and the render
// of one frame through the plug-in's fast pass, as a render job of the
// instance's own (its settings: FilterSettings.cpp). State: none of its own beyond each FilterInstance, so
// instances on several threads work side by side.
#include "frei0r/FilterInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "frei0r/BandPool.h"
#include "frei0r/FilterSettings.h"
#include "hostkit/StraightAlpha.h"
#include "render/FastRenderPass.h"
#include "render/FloatingPointHold.h"
#include "render/RenderPass.h"

namespace solvanefrei0r {

namespace {

const hostkit::ChannelOrder RgbaOrder = {0, 1, 2, 3};

void WarnOnce(FilterInstance &instance, int32_t index, const std::string &text) {
  const uint32_t bit = 1u << index;
  if ((instance.Warned & bit) != 0) return;
  instance.Warned |= bit;
  ShowFilterMessage(text);
}

void RenderRows(void *context, int32_t firstRow, int32_t lastRow) {
  RenderJob &job = *static_cast<RenderJob *>(context);
  FloatingPointHold hold;
  HoldFloatingPointTraps(hold);
  RenderBandFast(job, firstRow, lastRow);
  ReleaseFloatingPointTraps(hold);
}

int32_t ThreadCount(const FilterInstance &instance) {
  if (!instance.Explicit[ParamProcessors]) return 0;
  const double v = instance.Values[ParamProcessors];
  if (!(v >= 0.5) || v >= double(AvailableProcessors())) return 0;
  return int32_t(std::lround(v));
}

// Copies the frame's rows unchanged from in to out, stride bytes apart.
void PassThrough(const FilterInstance &instance, const uint8_t *in, uint8_t *out, int64_t stride) {
  if (in == out) return;
  const size_t row = size_t(instance.Width) * 4;
  if (int64_t(row) == stride) {
    std::memmove(out, in, row * size_t(instance.Height));
    return;
  }
  for (int32_t y = 0; y < instance.Height; ++y)
    std::memmove(out + size_t(y) * size_t(stride), in + size_t(y) * size_t(stride), row);
}

void ReportSlices(FilterInstance &instance) {
  if (instance.Sliced.exchange(true)) return;
  ShowFilterMessage("the host hands this instance slices of a frame (melt does with threads=0); "
                    "a light needs the whole frame: frames pass through unchanged. Let the "
                    "host give whole frames (melt: leave the filter's threads unset).");
}

// The frame's conversions, row by row on the pool as well: straight RGBA in
// to the premultiplied snapshot and image, and the lit image back out, with
// the pixels it did not touch given back as they came in.
struct ConversionJob {
  const uint8_t *In;
  uint8_t *Out;
  int64_t Stride; // of the host's rows; the instance's own are packed
  FilterInstance *Instance;
};

void ConvertRowsIn(void *context, int32_t firstRow, int32_t lastRow) {
  const ConversionJob &job = *static_cast<const ConversionJob *>(context);
  const size_t row = size_t(job.Instance->Width) * 4;
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    uint8_t *snapshot = job.Instance->Snapshot.data() + size_t(y) * row;
    hostkit::StraightToHost(job.In + size_t(y) * size_t(job.Stride), snapshot,
                            size_t(job.Instance->Width), RgbaOrder);
    std::memcpy(job.Instance->Image.data() + size_t(y) * row, snapshot, row);
  }
}

void ConvertRowsOut(void *context, int32_t firstRow, int32_t lastRow) {
  const ConversionJob &job = *static_cast<const ConversionJob *>(context);
  const size_t row = size_t(job.Instance->Width) * 4;
  for (int32_t y = firstRow; y <= lastRow; ++y) {
    const size_t host = size_t(y) * size_t(job.Stride);
    hostkit::HostToStraight(job.Instance->Image.data() + size_t(y) * row, job.In + host,
                            job.Out + host, size_t(job.Instance->Width), RgbaOrder);
  }
}

// Lights the frame from in into out; false when it must pass through
// instead.
bool Render(FilterInstance &instance, const uint8_t *in, uint8_t *out, int64_t stride) {
  if (instance.Stale) DeriveSettings(instance);
  if (instance.Preset == PresetState::Bad) return false;
  RenderSettings settings = instance.Derived;
  // Unset, or at the 0.5 a new instance shows with preset first on, the
  // light sits where the panel puts it: the centre in whole pixels.
  const double reach = Reach(instance);
  auto given = [&](int32_t index) {
    return instance.Explicit[index] && !(PresetFirst(instance) && instance.Values[index] == 0.5);
  };
  settings.LightX = given(ParamX) ? LightPosition(instance.Values[ParamX], instance.Width, reach)
                                  : double(instance.Width / 2);
  settings.LightY = given(ParamY) ? LightPosition(instance.Values[ParamY], instance.Height, reach)
                                  : double(instance.Height / 2);

  const int32_t threads = ThreadCount(instance);
  ConversionJob conversion = {in, out, stride, &instance};
  RunBands(instance.Height, threads, ConvertRowsIn, &conversion);

  FloatingPointHold hold;
  HoldFloatingPointTraps(hold);
  // Nothing stops a frame and nobody is told of its rows.
  ImageBlock image = {instance.Width, instance.Height, 0, instance.Image.data()};
  RenderJob job;
  job.Snapshot = {instance.Width, instance.Height, 0, instance.Snapshot.data()};
  job.Target = &image;
  job.Settings = settings;
  job.AlphaIndex = RgbaPositions[3];
  job.Fast = &instance.Fast;
  PrepareFastFrame(instance.Fast, job.Snapshot, job.AlphaIndex, job.Settings);
  RunBands(instance.Height, threads, RenderRows, &job);
  ReleaseFastFrame(instance.Fast);
  ReleaseFloatingPointTraps(hold);
  // A slice of the same frame that came in meanwhile proves this one a
  // slice too: nothing is written, out may be in itself.
  if (instance.Sliced.load()) return false;
  RunBands(instance.Height, threads, ConvertRowsOut, &conversion);
  return true;
}

} // namespace

FilterInstance *CreateInstance(uint32_t width, uint32_t height, const void *caller) {
  if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return nullptr;
  size_t bytes = 0;
  if (!hostkit::HostImage::ByteCount(int32_t(width), int32_t(height), bytes)) return nullptr;
  // Owned here until both frames are had: memory running out on the second
  // gives back the instance and the first.
  std::unique_ptr<FilterInstance> instance(new FilterInstance);
  instance->Width = int32_t(width);
  instance->Height = int32_t(height);
  instance->Host = HostAt(caller);
  instance->Values[ParamX] = 0.5;
  instance->Values[ParamY] = 0.5;
  instance->Snapshot.assign(bytes, 0);
  instance->Image.assign(bytes, 0);
  return instance.release();
}

void SetParameter(FilterInstance &instance, int32_t index, const void *value) {
  if (index < 0 || index >= ParameterCount || value == nullptr) return;
  const ParameterInfo &info = Parameters[index];
  if (info.Kind == ParameterKind::Text) {
    const char *text = *static_cast<const char *const *>(value);
    // Editors write "0" into a text nobody filled in: none, like "".
    std::string given = text != nullptr ? text : "";
    if (given == "0") given.clear();
    std::string &kept = index == ParamPreset ? instance.PresetPath : instance.GradientText;
    // Hosts set every parameter again for each frame: only a change counts.
    if (instance.Explicit[index] && given == kept) return;
    kept = given;
    instance.Explicit[index] = true;
    if (index == ParamPreset)
      LoadPreset(instance);
    else
      TakeGradient(instance);
    instance.Stale = true;
    return;
  }

  double d = *static_cast<const double *>(value);
  if (std::isnan(d)) {
    WarnOnce(instance, index,
             std::string(info.Name) + " is not a number: ignored, the last value stays");
    return;
  }
  if (std::isinf(d)) {
    WarnOnce(instance, index, std::string(info.Name) + " is infinite: held to its range");
    if (info.Kind == ParameterKind::Light) d = d > 0 ? 1e300 : -1e300;
  }
  if (instance.Explicit[index] && instance.Values[index] == d) return;
  instance.Values[index] = d;
  instance.Explicit[index] = true;
  if (info.Kind != ParameterKind::Light && info.Kind != ParameterKind::Threads &&
      info.Kind != ParameterKind::Reach)
    instance.Stale = true;
}

void GetParameter(FilterInstance &instance, int32_t index, void *value) {
  if (index < 0 || index >= ParameterCount || value == nullptr) return;
  const ParameterInfo &info = Parameters[index];
  if (info.Kind == ParameterKind::Text) {
    const std::string &kept = index == ParamPreset ? instance.PresetPath : instance.GradientText;
    *static_cast<const char **>(value) = kept.c_str();
    return;
  }
  double &d = *static_cast<double *>(value);
  switch (info.Kind) {
  case ParameterKind::PresetFirst:
    // Shown on, so that a host that sets every parameter to what it was
    // shown turns it on; never set, it is off.
    d = instance.Explicit[index] ? instance.Values[index] : 1.0;
    return;
  case ParameterKind::Light:
  case ParameterKind::Threads:
  case ParameterKind::Reach:
  case ParameterKind::ReferenceWidth:
  case ParameterKind::UnitInteger:
  case ParameterKind::UnitReal: d = instance.Values[index]; return;
  default: break;
  }
  if (instance.Stale) DeriveSettings(instance);
  const RenderSettings &s = instance.Derived;
  switch (info.Kind) {
  case ParameterKind::Flag: d = (s.*info.IntegerField) != 0 ? 1.0 : 0.0; break;
  case ParameterKind::IntegerBox: d = BoxFraction(info, s.*info.IntegerField); break;
  case ParameterKind::RealBox: d = BoxFraction(info, s.*info.RealField); break;
  default: d = 0.0; break;
  }
}

void UpdateFrame(FilterInstance &instance, double, const uint32_t *inframe, uint32_t *outframe) {
  if (inframe == nullptr || outframe == nullptr || instance.Snapshot.empty()) return;
  const auto *in = reinterpret_cast<const uint8_t *>(inframe);
  auto *out = reinterpret_cast<uint8_t *>(outframe);
  std::string reason;
  const int64_t stride = HostRowStride(instance.Host, instance.Width, in, out, reason);
  if (stride == 0) {
    WarnOnce(instance, RowLayoutWarning, reason);
    PassThrough(instance, in, out, int64_t(instance.Width) * 4);
    return;
  }
  // The frei0r API allows one call at a time per instance; a second one now
  // is a host that runs slices of one frame side by side. Calls one after
  // the other prove nothing: a host may hand several frames of one time
  // from buffers laid out in one block, exactly as slices would lie.
  const bool overlapping = instance.InFlight.fetch_add(1) > 0;
  if (overlapping) ReportSlices(instance);
  if (instance.Sliced.load()) {
    PassThrough(instance, in, out, stride);
    instance.InFlight.fetch_sub(1);
    return;
  }

  const bool rendered = Render(instance, in, out, stride);
  if (!rendered || instance.Sliced.load()) PassThrough(instance, in, out, stride);
  instance.InFlight.fetch_sub(1);
}

} // namespace solvanefrei0r
