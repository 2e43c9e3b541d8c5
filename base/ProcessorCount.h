// How many processors this process may run on, for the plug-in and its
// hosts alike. No state.
#pragma once

#include <cstdint>

// The processors of the process's affinity (which a host, Slurm, taskset or
// a container may have narrowed), or else of the machine; at least 1.
int32_t AllowedProcessorCount();
