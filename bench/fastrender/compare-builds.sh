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
# Option set by option set, the two programs one right after the other (in
# turns that swap every round), so that both meet nearly the same load.
sets="AllFour+Raytracing AllFour+High,Sampling3,Size20 FadeAlone VolumicHazeAlone LightedAlone
      ShadedAlone AllFour"
for ((r = 0; r < rounds; ++r)); do
  for set in $sets; do
    if ((r % 2 == 0)); then
      run "$old_program" 3 "=$set" | sed "s/^/$r old /" >>"$out/times.txt"
      run "${new[@]}" 3 "=$set" | sed "s/^/$r new /" >>"$out/times.txt"
    else
      run "${new[@]}" 3 "=$set" | sed "s/^/$r new /" >>"$out/times.txt"
      run "$old_program" 3 "=$set" | sed "s/^/$r old /" >>"$out/times.txt"
    fi
  done
done
# Per measurement: the range of the rounds' fastest times, the range of old /
# new within each round (the two programs ran one right after the other) and
# the fastest old time over the fastest new one.
awk '{ r = $1; side = $2; what = $3; path = $4; t = $6; key = what " " side " " path
       k = r SUBSEP key
       if (!(k in t_) || t < t_[k]) t_[k] = t
       if (side == "old" && (!((r, what) in old) || t < old[r, what])) old[r, what] = t
       keys[key] = 1; round[r] = 1 }
     END { for (key in keys) { split(key, f, " ")
             lo = hi = rlo = rhi = ""
             for (r in round) { k = r SUBSEP key; if (!(k in t_)) continue
               if (lo == "" || t_[k] < lo) lo = t_[k]
               if (hi == "" || t_[k] > hi) hi = t_[k]
               if (f[2] == "new" && ((r, f[1]) in old)) { ratio = old[r, f[1]] / t_[k]
                 if (rlo == "" || ratio < rlo) rlo = ratio
                 if (rhi == "" || ratio > rhi) rhi = ratio } }
             best[key] = lo
             line[key] = sprintf("%-30s %-4s %-7s %9.2f - %9.2f ms", f[1], f[2], f[3], lo, hi)
             if (rlo != "") ratios[key] = sprintf("   old/new %5.2f - %5.2fx", rlo, rhi) }
           for (key in keys) { split(key, f, " "); text = line[key]
             if (key in ratios) { text = text ratios[key]
               for (o in keys) { split(o, g, " ")
                 if (g[1] == f[1] && g[2] == "old") text = text sprintf("  best/best %5.2fx", best[o] / best[key]) } }
             print text } }' "$out/times.txt" | sort
