// What the self-timed benchmark programs (those without Google Benchmark)
// share: the clock in ms and the median of a run's times. No state.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

inline double Now() {
  using Milliseconds = std::chrono::duration<double, std::milli>;
  return Milliseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The upper median: the middle time, or the later of the middle two.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
