// Work over a range (pixels, rows) cut into stripes that run at once, for
// the frames a whole run waits for: the first one read and the last one
// written, while the other processors have nothing to do. Each stripe runs
// on a short-lived thread, the first on the caller's. No state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace hostkit {

// The processors a stripe-cut frame uses: beyond four, memory, not the
// processors, bounds a conversion.
constexpr int32_t FrameStripes = 4;
// The processors this process may run on: those of its affinity (which
// Slurm, taskset and containers set), not every one of the machine.
int32_t AvailableProcessors();
// Every processor the process may use, up to limit (a run's --threads; 0:
// no limit), for work bound by computing, not by memory: compressing the
// file a run waits for.
int32_t ProcessorStripes(int32_t limit = 0);

// Calls work(begin, end) on stripes that together cover [0, count) once,
// at most `stripes` of them (1 or less: one call on this thread), each a
// multiple of `grain` long but the last. Returns once every stripe is done.
// A thread that cannot be made (out of memory or of threads) means fewer:
// its stripes run on this thread.
void ForEachStripe(size_t count, int32_t stripes, size_t grain,
                   const std::function<void(size_t begin, size_t end)> &work);

} // namespace hostkit
