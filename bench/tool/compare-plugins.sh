#!/bin/bash
# Times one image through this tool with several builds of the plug-in, in
# interleaved rounds: the render= figure of its --stats line (the snapshot,
# the preparation and everything PI_Work does, and the host's part of it),
# each build's run after the other's in every round, and the ratio of each
# to the first build within the round. The tool is the same for all, so
# only the plug-ins differ; an older checkout's own tool may lack --stats.
#
#   bench/tool/compare-plugins.sh [--rounds N] [--core C] [--tool PATH] IMAGE \
#       LABEL=LIBRARY... -- RENDER-OPTIONS...
#
# --core C pins every run to processor C (with --threads 1 among the
# options, one core). Example, the fade alone at full HD against 992ab42:
#   bench/tool/compare-plugins.sh --rounds 10 --core 13 in1080.png \
#       old=../base/build/release/bin/libSolvane.so new=build/release/bin/libSolvane.so \
#       -- --set DISTANCEFADE=1 --set FALLOFF=1200 --threads 1
set -euo pipefail
rounds=5 core="" tool="$(dirname "$0")/../../build/release/bin/solvane"
while [[ $# -gt 0 ]]; do
  case "$1" in
  --rounds) rounds=$2; shift 2 ;;
  --core) core=$2; shift 2 ;;
  --tool) tool=$2; shift 2 ;;
  *) break ;;
  esac
done
[[ $# -ge 2 ]] || { sed -n 2,17p "$0"; exit 2; }
image=$1; shift
labels=() libraries=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
  labels+=("${1%%=*}"); libraries+=("${1#*=}"); shift
done
[[ $# -gt 0 ]] && shift
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
pin=()
[[ -n "$core" ]] && pin=(taskset -c "$core")
echo "round ${labels[*]} (render= in s; then ${labels[0]}'s ÷ each, its speed-up)"
for ((r = 1; r <= rounds; ++r)); do
  times=()
  for i in "${!libraries[@]}"; do
    line=$("${pin[@]}" "$tool" render "$image" -o "$out/lit.png" --yes --quiet --stats \
      --plugin "${libraries[$i]}" "$@" 2>&1 | grep 'solvane: stats')
    times+=("$(sed -n 's/.*render=\([0-9.]*\).*/\1/p' <<<"$line")")
  done
  ratios=()
  for t in "${times[@]}"; do ratios+=("$(awk -v a="${times[0]}" -v b="$t" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"); done
  echo "$r ${times[*]}  ${ratios[*]}"
done
