// One frei0r instance of the filter: its frame size, the values its host set,
// the settings derived from them, its preset, and the two frame buffers it
// renders through. Everything but InFlight and Sliced is touched by one host
// call at a time, as the frei0r API promises per instance; those two catch a
// host that breaks the promise by cutting a frame into slices.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "frei0r/FilterHost.h"
#include "frei0r/FilterParameters.h"
#include "frei0r/HostRows.h"
#include "hostkit/HostSession.h"
#include "render/FastRenderPass.h"
#include "settings/RenderSettings.h"

namespace solvanefrei0r {

enum class PresetState { None, Good, Bad };

struct FilterInstance {
  int32_t Width = 0;
  int32_t Height = 0;

  // What the host set; Explicit marks the parameters it set at all.
  double Values[ParameterCount] = {};
  bool Explicit[ParameterCount] = {};
  std::string PresetPath, GradientText;
  uint32_t Warned = 0; // one bit per parameter already reported bad, and
                       // RowLayoutWarning
  // The library that made the instance, which calls its f0r_update too.
  CallingHost Host;

  PresetState Preset = PresetState::None;
  hostkit::IniStore PresetStore;
  bool HaveGradient = false;
  ColourRange Gradient{};

  // Settings without the light, derived when stale.
  bool Stale = true;
  RenderSettings Derived{};

  // The frame premultiplied in RGBA order: the snapshot the render reads,
  // and the image it writes. Made at construction: frames allocate nothing.
  std::vector<uint8_t> Snapshot, Image;
  // The fast pass's planes, kept from one frame to the next.
  FastScratch Fast{};

  // Host calls under way on this instance, and whether it was ever found to
  // be handed slices of a frame instead of the whole frame.
  std::atomic<int32_t> InFlight{0};
  std::atomic<bool> Sliced{false};

  ~FilterInstance() { FreeFastFramePlanes(Fast); }
};

// Null when the size is zero-free but its buffers cannot be had.
// caller: an address in the code that called f0r_construct, which tells the
// host's row layout (see HostRows.h).
FilterInstance *CreateInstance(uint32_t width, uint32_t height, const void *caller = nullptr);

void SetParameter(FilterInstance &instance, int32_t index, const void *value);
// Strings come back as the instance's own copy, valid until the next set.
void GetParameter(FilterInstance &instance, int32_t index, void *value);

// Lights inframe into outframe (straight-alpha RGBA, Width × Height pixels,
// rows as far apart as the host that made the instance lays them); passes
// it through unchanged when it must not render.
void UpdateFrame(FilterInstance &instance, double time, const uint32_t *inframe,
                 uint32_t *outframe);

// The bit of FilterInstance::Warned for frames whose rows cannot be read.
constexpr int32_t RowLayoutWarning = 31;

} // namespace solvanefrei0r
