#!/bin/bash
# Runs every libFuzzer program of a fuzz build for a while, at most P at once,
# each from a copy of its committed corpus, and prints one line per target
# with its execution count. Exits non-zero when any target found a crash, a
# leak, a timeout or a failed check; the inputs are kept under OUT/artifacts.
#   run-fuzzers.sh BUILD-DIR SECONDS [P] [OUT] [TARGET...]
set -u -o pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ $# -lt 2 ]]; then
  echo "usage: $0 BUILD-DIR SECONDS [PARALLEL] [OUT] [TARGET...]" >&2
  exit 64
fi
build=$(realpath -- "$1")
seconds=$2
parallel=${3:-6}
out=$(realpath -m -- "${4:-$build/fuzz-run}")
shift $(($# < 4 ? $# : 4))
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=(ini_reader preferences preset_file host_replies render_band panel_messages png_read)

mkdir -p "$out"
run_one() {
  local t=$1 program=$build/bin/fuzz_$1
  rm -rf "$out/corpus/$t" "$out/artifacts/$t"
  mkdir -p "$out/corpus/$t" "$out/artifacts/$t"
  cp "$here/corpus/$t"/* "$out/corpus/$t"/ 2>/dev/null
  if [[ ! -x $program ]]; then
    echo "missing program $program" >"$out/$t.log"
    return 1
  fi
  # One input may take at most 25 s; memory at most 3 GB.
  "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t/" "$out/corpus/$t" >"$out/$t.log" 2>&1
}

pids=()
declare -A pid_of
for t in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $parallel ]]; do
    sleep 1
  done
  run_one "$t" &
  pid_of[$t]=$!
done

status=0
for t in "${targets[@]}"; do
  wait "${pid_of[$t]}"
  rc=$?
  runs=$(grep -oE '^Done [0-9]+ runs' "$out/$t.log" | grep -oE '[0-9]+' | tail -n 1)
  found=$(find "$out/artifacts/$t" -type f | wc -l)
  if [[ $rc -eq 0 && $found -eq 0 && -n $runs ]]; then
    printf 'fuzz %-12s clean, %s executions in %s s\n' "$t" "$runs" "$seconds"
  else
    status=1
    printf 'fuzz %-12s FOUND something (exit %s, %s inputs kept in %s)\n' "$t" "$rc" "$found" \
      "$out/artifacts/$t"
    grep -E 'ERROR|runtime error|fuzz check failed|SUMMARY' "$out/$t.log" | head -n 5
  fi
done
exit "$status"
