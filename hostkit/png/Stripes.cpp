// Stripes of a range on short-lived threads (see the header).
#include "hostkit/png/Stripes.h"

#include "base/ProcessorCount.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace hostkit {

int32_t AvailableProcessors() { return AllowedProcessorCount(); }

int32_t ProcessorStripes(int32_t limit) {
  const int32_t available = AvailableProcessors();
  return limit > 0 ? std::min(limit, available) : available;
}

void ForEachStripe(size_t count, int32_t stripes, size_t grain,
                   const std::function<void(size_t begin, size_t end)> &work) {
  grain = std::max<size_t>(grain, 1);
  const size_t grains = (count + grain - 1) / grain;
  const size_t parts = std::min<size_t>(size_t(std::max<int32_t>(stripes, 1)), grains);
  if (parts <= 1) {
    if (count > 0) work(0, count);
    return;
  }
  auto bound = [&](size_t part) { return std::min(count, grains * part / parts * grain); };
  std::vector<std::thread> helpers;
  size_t made = 1; // stripes 1 .. made - 1 have a thread
  try {
    helpers.reserve(parts - 1);
    for (; made < parts; ++made)
      helpers.emplace_back([&work, &bound, made] { work(bound(made), bound(made + 1)); });
  } catch (const std::exception &) {
    // No more threads to be had: the stripes left run here, after this
    // thread's own.
  }
  work(0, bound(1));
  for (size_t part = made; part < parts; ++part)
    work(bound(part), bound(part + 1));
  for (std::thread &helper : helpers)
    helper.join();
}

} // namespace hostkit
