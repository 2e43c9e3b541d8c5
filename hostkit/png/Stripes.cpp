// Stripes of a range on short-lived threads (see the header).
#include "hostkit/png/Stripes.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace hostkit {

int32_t ProcessorStripes() {
  return std::max<int32_t>(1, int32_t(std::thread::hardware_concurrency()));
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
  helpers.reserve(parts - 1);
  for (size_t part = 1; part < parts; ++part)
    helpers.emplace_back([&work, &bound, part] { work(bound(part), bound(part + 1)); });
  work(0, bound(1));
  for (std::thread &helper : helpers)
    helper.join();
}

} // namespace hostkit
