// The light's colour at a ramp position, blended between two ramp entries.
// Pure; safe from any thread.
#pragma once

#include <cstdint>

void LookupRamp(const uint8_t *ramp, double position, double scale, uint8_t out[4]);
