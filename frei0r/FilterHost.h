// What the frei0r filter is to the plug-in's render code: the host record it
// renders through, the colour range it answers "tv_rangegrab" from, the one
// lock around the render code's module-level state, and the filter's messages.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/interface/HostInterface.h"

namespace solvanefrei0r {

using ColourRange = std::array<std::array<uint8_t, 4>, 256>;

// The settings are derived through the plug-in's one settings record, so
// every instance of the filter, on whichever thread the host calls it,
// derives its settings (and, for now, renders) only while holding this lock.
std::mutex &RenderLock();

// The record given to the render code: pixels in RGBA byte order. Its
// ServiceCall answers "tv_rangegrab N" from the current range and nothing
// else. Used only under RenderLock.
FilterRecord *FilterHostRecord();
// The range "tv_rangegrab" answers from: straight-alpha RGBA entries, or
// white when null. Set under RenderLock; the range must outlive its use.
void SetColourRange(const ColourRange *range);

// One line on the standard error, "solvane (frei0r): TEXT". Tests may catch
// the lines instead; the sink is called from the host's threads.
void ShowFilterMessage(const std::string &text);
extern void (*FilterMessageSink)(const std::string &line);

} // namespace solvanefrei0r
