// Work on a run of pixels split into bands, one thread each, for the frames
// that nothing else overlaps: the first one read (the plug-in waits for it)
// and the last one written (the run waits for it). No state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace solvanetool {

// work(begin, end) over [0, count) in bands pieces, the last on the calling
// thread. Every band but the last is a multiple of step long, so that a
// band starts where a run of SIMD blocks would.
template <class Work> void InBands(size_t count, int32_t bands, size_t step, const Work &work) {
  const size_t n = bands > 1 ? size_t(bands) : 1;
  const size_t length = (count / n + step - 1) / step * step;
  std::vector<std::thread> helpers;
  size_t begin = 0;
  for (size_t band = 0; band + 1 < n && begin + length < count; ++band, begin += length)
    helpers.emplace_back([&work, begin, length] { work(begin, begin + length); });
  work(begin, count);
  for (std::thread &helper : helpers)
    helper.join();
}

} // namespace solvanetool
