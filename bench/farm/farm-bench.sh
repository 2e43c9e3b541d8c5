#!/bin/bash
# The farm against one machine, on a one-machine Slurm started here (as
# root; tests/farm/local-slurm.sh) and stopped afterwards: the wall time of
# one `solvane render` of a long sequence beside job arrays of 4 and 15
# tasks rendering the same frames, side by side in each round, and the
# scheduler's cost per task (arrays of one-frame tasks on a tiny sequence).
#
#   bench/farm/farm-bench.sh BUILD WORK [ROUNDS]
#     BUILD   a build folder with bin/solvane (the release preset's)
#     WORK    a scratch folder (the sequence, outputs, the cluster)
#     ROUNDS  default 3
#   SOLVANE_BENCH_FRAMES   frames of the long sequence (default 120)
set -eu -o pipefail
build=$(cd "${1:?usage: farm-bench.sh BUILD WORK [ROUNDS]}" && pwd)
work=${2:?usage: farm-bench.sh BUILD WORK [ROUNDS]}
rounds=${3:-3}
frames=${SOLVANE_BENCH_FRAMES:-120}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=$build/bin/solvane
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The long sequence: the example frames scaled up to full HD, in a cycle.
seq=$work/seq-$frames
if [[ ! -d $seq ]]; then
  mkdir -p "$seq.part"
  for ((i = 0; i < frames; i++)); do
    convert "$root/examples/sequence/frame0$((i % 8)).png" -filter Lanczos -resize '1920x1080!' \
      "PNG32:$seq.part/f$(printf %04d "$i").png"
  done
  mv "$seq.part" "$seq"
fi
inputs=("$seq"/f*.png)
# All four effects and the shadow rays, a light circle over the whole frame.
light=(--set LIGHTEN=1 --set DARKEN=1 --set DISTANCEFADE=1 --set GLOW=1 --set RAYS=1
  --set FALLOFF=1100 --quiet)

cluster=$work/cluster
trap '"$root/tests/farm/local-slurm.sh" stop "$cluster"' EXIT
SLURM_CONF=$("$root/tests/farm/local-slurm.sh" start "$cluster")
export SLURM_CONF

now() { date +%s.%N; }
# seconds COMMAND...: runs it, prints its wall time; fails the script if it fails.
seconds() {
  local start end
  start=$(now)
  "$@" >"$work/last.log" 2>&1 || {
    cat "$work/last.log" >&2
    return 1
  }
  end=$(now)
  echo "$end - $start" | bc
}
fresh() { rm -rf "$work/out" "$work/prefs.ini" && mkdir -p "$work/out"; }
farm() { "$tool" farm slurm -o "$work/out" --wait "$@" "${light[@]}" -- "${inputs[@]}"; }

echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "sequence: $frames frames of 1920x1080"
printf '%-6s %8s %8s %8s %8s %8s   %s\n' round one 4x3cpu 4x4thr 15x1cpu ratio "(seconds; ratio = one / best array)"
for ((round = 1; round <= rounds; round++)); do
  fresh
  one=$(seconds "$tool" render -o "$work/out/" --prefs "$work/prefs.ini" "${light[@]}" "${inputs[@]}")
  fresh
  four=$(seconds farm --chunks 4 --sbatch-arg=--cpus-per-task=3)
  fresh
  fourThreads=$(seconds farm --chunks 4 --threads 4)
  fresh
  fifteen=$(seconds farm --chunks 15)
  best=$(printf '%s\n' "$four" "$fourThreads" "$fifteen" | sort -g | head -n 1)
  printf '%-6s %8.2f %8.2f %8.2f %8.2f %8.2f   load %s\n' "$round" "$one" "$four" \
    "$fourThreads" "$fifteen" "$(echo "$one / $best" | bc -l)" "$(cut -d' ' -f1 /proc/loadavg)"
done

# The scheduler's share: one-frame tasks on 128x96 frames render in a few
# hundredths of a second, so an array of them is nearly all Slurm.
tinySeq=$work/tiny-seq
if [[ ! -d $tinySeq ]]; then
  mkdir -p "$tinySeq.part"
  for ((i = 0; i < 60; i++)); do
    cp "$root/examples/sequence/frame0$((i % 8)).png" "$tinySeq.part/t$(printf %02d "$i").png"
  done
  mv "$tinySeq.part" "$tinySeq"
fi
tiny=("$tinySeq"/t*.png)
echo
echo "one-frame tasks (128x96): wall seconds of one render by hand and of arrays of such tasks"
printf '%-6s %8s %8s %8s %8s\n' round by-hand 1-task 15-tasks 60-tasks
for ((round = 1; round <= rounds; round++)); do
  rm -rf "$work/tiny" && mkdir -p "$work/tiny"
  hand=$(seconds "$tool" render -o "$work/tiny/" --prefs "$work/prefs.ini" --frames 0-0 \
    "${light[@]}" "${tiny[@]}")
  row=()
  for tasks in 1 15 60; do
    rm -rf "$work/tiny"
    row+=("$(seconds "$tool" farm slurm -o "$work/tiny" --wait --frames-per-task 1 \
      --frames "0-$((tasks - 1))" "${light[@]}" -- "${tiny[@]}")")
  done
  printf '%-6s %8.2f %8.2f %8.2f %8.2f\n' "$round" "$hand" "${row[@]}"
done
