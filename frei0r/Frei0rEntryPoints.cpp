// The frei0r 1.2 entry points of solvane.so. Each one catches whatever the
// C++ library may throw (memory running out), so that nothing crosses into
// the host; a frame that fails passes through unchanged. No state of its own.
// frei0r.h declares C functions without saying so.
extern "C" {
#include <frei0r.h>
}

#include <cstring>
#include <mutex>
#include <new>

#include "base/PluginState.h"
#include "frei0r/BandPool.h"
#include "frei0r/FilterHost.h"
#include "frei0r/FilterInstance.h"
#include "render/FastRenderPass.h"

using namespace solvanefrei0r;

namespace {

// f0r_instance_t is an untyped pointer, so the cast checks nothing: the handle must be one that
// f0r_construct returned and f0r_destruct has not yet deleted.
FilterInstance *InstanceOf(f0r_instance_t instance) {
  return static_cast<FilterInstance *>(instance);
}

} // namespace

extern "C" {

int f0r_init(void) { return 1; }

void f0r_deinit(void) { StopBandPool(); }

void f0r_get_plugin_info(f0r_plugin_info_t *info) {
  if (info == nullptr) return;
  info->name = "solvane";
  info->author = "Solvane";
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  // Bytes lie red, green, blue, alpha in memory, the order RgbaPositions gives the settings code;
  // the two must change together or channels swap.
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = PluginVersionMajorNumber;
  info->minor_version = PluginVersionMinorNumber;
  info->num_params = ParameterCount;
  info->explanation = "Solvane's point light: Lighted, Shaded, Fade, Volumic Haze and Raytracing, "
                      "the same bytes as solvane render --alpha straight";
}

void f0r_get_param_info(f0r_param_info_t *info, int index) {
  // Valid indices run from 0 to ParameterCount − 1, now 0 to 26; for others info stays as the host
  // passed it.
  if (info == nullptr || index < 0 || index >= ParameterCount) return;
  info->name = Parameters[index].Name;
  info->type = Parameters[index].Frei0rType;
  info->explanation = Parameters[index].Explanation;
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  try {
    // The return address must be taken in this function, which the host calls directly: in a
    // separate helper, frame 0 would point back into this library instead of the host's.
    return CreateInstance(width, height, __builtin_return_address(0));
  } catch (...) {
    ShowFilterMessage("no memory for a frame of this size");
    // A null handle reports the failure to the host; the calls below that take an instance do
    // nothing when given it.
    return nullptr;
  }
}

// Deleting null does nothing, so the handle of a failed f0r_construct is harmless here.
void f0r_destruct(f0r_instance_t instance) { delete InstanceOf(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (instance == nullptr) return;
  try {
    SetParameter(*InstanceOf(instance), index, param);
  } catch (...) {
    ShowFilterMessage("no memory to take a parameter");
  }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
  if (instance == nullptr) return;
  try {
    GetParameter(*InstanceOf(instance), index, param);
  } catch (...) {
    ShowFilterMessage("no memory to give a parameter");
  }
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t *inframe, uint32_t *outframe) {
  if (instance == nullptr) return;
  try {
    UpdateFrame(*InstanceOf(instance), time, inframe, outframe);
  } catch (...) {
    ShowFilterMessage("no memory for the frame: it passes through unchanged");
    // With one buffer for input and output there is nothing to copy; memmove also allows buffers
    // that partly overlap.
    if (inframe != nullptr && outframe != nullptr && inframe != outframe)
      std::memmove(outframe, inframe, InstanceOf(instance)->Snapshot.size());
  }
}

} // extern "C"
