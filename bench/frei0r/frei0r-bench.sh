#!/bin/bash
# Frames per second of full-HD frames lit with all four options and
# Raytracing on all processors: through ffmpeg with the frei0r filter, and
# through solvane render, on the same PNG frames, side by side in one run.
# Owns nothing but its scratch folder.
#   bench/frei0r/frei0r-bench.sh [BUILD] [FRAMES] [REPEATS]
#   BUILD: a build folder holding bin/solvane and frei0r-1/solvane.so
#          (default build/release); FRAMES (default 30); REPEATS (default 3)
set -u -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd) || exit 2
frames=${2:-30}
repeats=${3:-3}
tool=$build/bin/solvane
module_dir=$build/frei0r-1
for need in "$tool" "$module_dir/solvane.so"; do
  [[ -e $need ]] || { echo "missing $need: build the release preset first" >&2; exit 2; }
done
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out-ffmpeg" "$work/out-tool"

# Full-HD frames from the example scene: its sprites on transparency.
ffmpeg -nostdin -v error -i "$root/examples/scene.png" \
  -vf "format=rgba,scale=1920:1080:flags=neighbor" -pix_fmt rgba "$work/frame.png" || exit 1
for ((i = 1; i <= frames; ++i)); do
  cp "$work/frame.png" "$(printf '%s/in/f%03d.png' "$work" "$i")"
done

# The light at the centre; options as the frei0r parameters and the tool's keys.
params='|0.5|0.5||0|y|y|y|y|y'
sets=(--set LIGHTEN=1 --set DARKEN=1 --set DISTANCEFADE=1 --set GLOW=1 --set RAYS=1
  --light 960,540)

seconds() { # COMMAND...: wall seconds of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$work/err.txt" || { cat "$work/err.txt" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
fps() { awk -v n="$frames" -v s="$1" 'BEGIN { printf "%.2f", n / s }'; }

run_ffmpeg_png() {
  FREI0R_PATH=$module_dir ffmpeg -nostdin -v error -y -i "$work/in/f%03d.png" \
    -vf "frei0r=filter_name=solvane:filter_params='$params'" -pix_fmt rgba "$work/out-ffmpeg/f%03d.png"
}
run_ffmpeg_null() {
  FREI0R_PATH=$module_dir ffmpeg -nostdin -v error -y -i "$work/in/f%03d.png" \
    -vf "frei0r=filter_name=solvane:filter_params='$params'" -f null -
}
run_ffmpeg_decode() {
  ffmpeg -nostdin -v error -y -i "$work/in/f%03d.png" -vf format=rgba -f null -
}
run_tool() {
  rm -f "$work/prefs.ini"
  "$tool" render "$work"/in/f*.png -o "$work/out-tool/" --prefs "$work/prefs.ini" --quiet --yes "${sets[@]}"
}

echo "$frames frames of 1920 x 1080, all four options and Raytracing, $(nproc) processors"
printf '%-6s %-22s %-22s %-22s %-22s\n' run "ffmpeg+filter to PNG" "ffmpeg+filter to null" \
  "ffmpeg decode only" "solvane render"
for ((r = 1; r <= repeats; ++r)); do
  a=$(seconds run_ffmpeg_png) && b=$(seconds run_ffmpeg_null) && c=$(seconds run_ffmpeg_decode) &&
    d=$(seconds run_tool) || exit 1
  printf '%-6s %-22s %-22s %-22s %-22s\n' "$r" "$(fps "$a") f/s ($(printf %.2f "$a") s)" \
    "$(fps "$b") f/s ($(printf %.2f "$b") s)" "$(fps "$c") f/s ($(printf %.2f "$c") s)" \
    "$(fps "$d") f/s ($(printf %.2f "$d") s)"
done
# The filter gives the tool's bytes here too.
if command -v compare >/dev/null; then
  diff=$(compare -metric AE "$work/out-ffmpeg/f001.png" "$work/out-tool/f001.png" null: 2>&1)
  echo "first frame, pixels differing between ffmpeg and the tool: $diff"
fi
