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
# The benchmark's own headers come from today's tree, ahead of the old
# source, which supplies the render code's headers to match its library.
mkdir -p "$out/include/bench"
rm -rf "$out/include/bench/common"
cp -r "$root/bench/common" "$out/include/bench/"

if [ -f "$new_build/bin/fastpass_times.exe" ]; then
  new=("$new_build/bin/fastpass_times.exe")
  old_program=$out/fastpass_times_old.exe
  i686-w64-mingw32-g++-posix -O2 -std=c++20 -msse2 -mfpmath=sse -D__USE_MINGW_ANSI_STDIO=1 \
    -I"$out/include" -I"$old_source" -I"$root" "$root/bench/fastrender/FastPassTimes.cpp" \
    "$old_build/lib/libsolvane_core.a" "$old_build/lib/libPlugInToolbox.dll.a" -static \
    -o "$old_program"
  cp "$old_build/bin/PlugInToolbox.dll" "$out/"
  run() { taskset -c "$core" "$root/cmake/wine-run.sh" "$new_build/wineprefix" "$@"; }
else
  new=("$new_build/bin/fastpass_times")
  old_program=$out/fastpass_times_old
  c++ -O2 -std=c++20 -I"$out/include" -I"$old_source" -I"$root" "$root/bench/fastrender/FastPassTimes.cpp" \
    "$old_build/lib/libsolvane_core.a" -L"$old_build/bin" -lPlugInToolbox \
    -Wl,-rpath,"$old_build/bin" -o "$old_program"
  run() { taskset -c "$core" "$@"; }
fi

: >"$out/times.txt"
for ((r = 0; r < rounds; ++r)); do
  run "$old_program" 3 | sed "s/^/$r old /" >>"$out/times.txt"
  run "${new[@]}" 3 | sed "s/^/$r new /" >>"$out/times.txt"
done
# Per measurement: the range of the rounds' fastest times, and the range of
# old / new within each round (the two programs ran one after the other).
awk '{ r = $1; side = $2; what = $3; path = $4; t = $6; key = what " " side " " path
       if (!(key in lo) || t < lo[key]) lo[key] = t
       if (!(key in hi) || t > hi[key]) hi[key] = t
       if (side == "old") old[r, what] = t
       else { ratio = old[r, what] / t
              if (!(key in rlo) || ratio < rlo[key]) rlo[key] = ratio
              if (!(key in rhi) || ratio > rhi[key]) rhi[key] = ratio }
       keys[key] = 1 }
     END { for (k in keys) { split(k, f, " ")
             line = sprintf("%-30s %-4s %-7s %9.2f - %9.2f ms", f[1], f[2], f[3], lo[k], hi[k])
             if (k in rlo) line = line sprintf("   old/new %5.2f - %5.2fx", rlo[k], rhi[k])
             print line } }' "$out/times.txt" | sort
