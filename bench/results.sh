#!/bin/bash
# Runs the benchmarks whose latest figures bench/RESULTS.md shows and plots
# them: the fast pass per option set in the 64-bit build and in the 32-bit
# one under wine (fastpass_times), and the render on the processors against
# the machine's ceiling (driver_bench). Keeps each program's output in
# bench/results/ and the plots in bench/plots/. Not part of the test command.
#   bench/results.sh [RELEASE-BUILD] [MINGW-BENCH-BUILD]
# RELEASE-BUILD: build/release (cmake --preset release); MINGW-BENCH-BUILD:
# build/mingw-bench, made with
#   cmake --preset mingw -B build/mingw-bench -DSOLVANE_BUILD_BENCHMARKS=ON
#   cmake --build build/mingw-bench --target fastpass_times
# Needs python3-matplotlib for the plots (scripts/packages.txt, test only).
set -u -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
release=${1:-$root/build/release}
mingw=${2:-$root/build/mingw-bench}
results=$root/bench/results
mkdir -p "$results"

"$release/bin/fastpass_times" 5 plain >"$results/fastpass-64.txt" || exit 1
if [[ -x $mingw/bin/fastpass_times.exe ]]; then
  prefix=$root/build/mingw/wineprefix
  "$root/cmake/wine-run.sh" "$prefix" "$mingw/bin/fastpass_times.exe" 5 plain \
    >"$results/fastpass-32.txt" || exit 1
  "$root/cmake/wine-run.sh" "$prefix" stop
else
  echo "results: no $mingw/bin/fastpass_times.exe, the 32-bit figures are not measured" >&2
fi
"$release/bin/driver_bench" --rounds 3 >"$results/driver.txt" || exit 1
/usr/bin/python3 "$root/bench/plot-results.py" "$results" "$root/bench/plots"
