#!/bin/bash
# Today's fast pass against an older one, side by side: builds
# fastpass_times against the render code of OLD_SOURCE (its solvane_core and
# toolbox already built in OLD_BUILD, a release or mingw build folder), then
# runs the old and the new program in turn, ROUNDS times, pinned to one core,
# and prints each measurement's range of per-round fastest times.
#   bench/fastrender/compare-builds.sh OLD_SOURCE OLD_BUILD NEW_BUILD [ROUNDS] [CORE]
# A mingw NEW_BUILD (configured with -DSOLVANE_BUILD_BENCHMARKS=ON) runs both
# programs under wine through cmake/wine-run.sh.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
old_source=$(realpath "$1") old_build=$(realpath "$2") new_build=$(realpath "$3")
rounds=${4:-5} core=${5:-2}
out=$new_build/compare-builds
mkdir -p "$out"

if [ -f "$new_build/bin/fastpass_times.exe" ]; then
  new=("$new_build/bin/fastpass_times.exe")
  old_program=$out/fastpass_times_old.exe
  i686-w64-mingw32-g++-posix -O2 -std=c++20 -msse2 -mfpmath=sse -D__USE_MINGW_ANSI_STDIO=1 \
    -I"$old_source" -I"$root" "$root/bench/fastrender/FastPassTimes.cpp" \
    "$old_build/lib/libsolvane_core.a" "$old_build/lib/libPlugInToolbox.dll.a" -static \
    -o "$old_program"
  cp "$old_build/bin/PlugInToolbox.dll" "$out/"
  run() { taskset -c "$core" "$root/cmake/wine-run.sh" "$new_build/wineprefix" "$@"; }
else
  new=("$new_build/bin/fastpass_times")
  old_program=$out/fastpass_times_old
  c++ -O2 -std=c++20 -I"$old_source" -I"$root" "$root/bench/fastrender/FastPassTimes.cpp" \
    "$old_build/lib/libsolvane_core.a" -L"$old_build/bin" -lPlugInToolbox \
    -Wl,-rpath,"$old_build/bin" -o "$old_program"
  run() { taskset -c "$core" "$@"; }
fi

: >"$out/times.txt"
for ((r = 0; r < rounds; ++r)); do
  run "$old_program" 3 | sed 's/^/old /' >>"$out/times.txt"
  run "${new[@]}" 3 | sed 's/^/new /' >>"$out/times.txt"
done
# Per measurement: the range of the rounds' fastest times; then old / new.
awk '{ key = $2 " " $1 " " $3; t = $5
       if (!(key in lo) || t < lo[key]) lo[key] = t
       if (!(key in hi) || t > hi[key]) hi[key] = t
       if ($1 == "old" && (!($2 in oldlo) || t < oldlo[$2])) oldlo[$2] = t
       if ($1 == "old" && (!($2 in oldhi) || t > oldhi[$2])) oldhi[$2] = t
       keys[key] = 1 }
     END { for (k in keys) { split(k, f, " ")
             line = sprintf("%-30s %-4s %-7s %9.2f - %9.2f ms", f[1], f[2], f[3], lo[k], hi[k])
             if (f[2] == "new" && (f[1] in oldlo))
               line = line sprintf("   old/new %5.2f - %5.2fx", oldlo[f[1]] / hi[k], oldhi[f[1]] / lo[k])
             print line } }' "$out/times.txt" | sort
