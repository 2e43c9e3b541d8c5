#!/bin/bash
# Runs product_bench programs side by side: in every round, each option set
# on each program in turn (a .exe under 32-bit wine), so that all programs
# meet the same load from other work. Prints, per option set, each program's
# range of best frame times over the rounds and the range of its ratio to the
# first program within the same round.
#   bench/product/compare.sh [--rounds N] [--frames N] [--size WxH] [--core C] LABEL=PROGRAM...
# --core C pins every program to processor C (taskset), so that a frame is
# not moved from processor to processor midway.
# COMPARE_SETS="Fade+Rays ..." times only those option sets; COMPARE_RAW=FILE
# keeps every measurement as "round label set ms" lines.
set -u -o pipefail

rounds=3 frames=3 size=1920x1080 pin=()
while [ $# -gt 0 ]; do
  case $1 in
  --rounds) rounds=$2; shift 2 ;;
  --frames) frames=$2; shift 2 ;;
  --size) size=$2; shift 2 ;;
  --core) pin=(taskset -c "$2"); shift 2 ;;
  *) break ;;
  esac
done
if [ $# -lt 1 ]; then
  echo "usage: $0 [--rounds N] [--frames N] [--size WxH] [--core C] LABEL=PROGRAM..." >&2
  exit 64
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${SOLVANE_WINEPREFIX:-$here/../../build/mingw/wineprefix}
wine_run=$here/../../cmake/wine-run.sh
sets=${COMPARE_SETS:-"Lighted Shaded Fade Haze AllFour Fade+Rays Haze+Rays AllFour+Rays AllFour+High memcpy"}

run() { # program option-set: prints "option-set best"
  local program=$1 only=$2 args=(--frames "$frames" --size "$size")
  [ "$only" != memcpy ] && args+=(--only "$only")
  # memcpy is timed by every run; a run of the cheapest set gives it.
  [ "$only" = memcpy ] && args+=(--only Lighted)
  if [[ $program == *.exe ]]; then
    "${pin[@]}" "$wine_run" "$prefix" "$program" "${args[@]}"
  else
    "${pin[@]}" "$program" "${args[@]}"
  fi | awk -v want="$only" '$1 == want { print $1, $2 }'
}

results=$(mktemp)
trap 'rm -f "$results"; [ -f "$prefix/system.reg" ] && "$wine_run" "$prefix" stop' EXIT
for round in $(seq 1 "$rounds"); do
  for set in $sets; do
    for pair in "$@"; do
      label=${pair%%=*} program=${pair#*=}
      run "$program" "$set" | while read -r name best; do
        echo "$round $label $name $best" >>"$results"
      done
    done
  done
  echo "round $round of $rounds done" >&2
done

[ -n "${COMPARE_RAW:-}" ] && cp "$results" "$COMPARE_RAW"
labels=$(for pair in "$@"; do echo "${pair%%=*}"; done | paste -sd' ')
awk -v labels="$labels" -v sets="$sets" -v rounds="$rounds" -v size="$size" '
  { t[$1, $2, $3] = $4 }
  END {
    n = split(labels, L, " "); m = split(sets, S, " ")
    printf "# %s, ms a frame, best of each run; min-max over %d rounds; ratio to %s in the same round\n", size, rounds, L[1]
    printf "%-14s", "option set"
    for (i = 1; i <= n; i++) printf " %19s", L[i]
    for (i = 2; i <= n; i++) printf " %17s", L[i] "/" L[1]
    printf "\n"
    for (s = 1; s <= m; s++) {
      printf "%-14s", S[s]
      for (i = 1; i <= n; i++) {
        lo = hi = ""
        for (r = 1; r <= rounds; r++) {
          v = t[r, L[i], S[s]]; if (v == "") continue
          if (lo == "" || v + 0 < lo) lo = v + 0
          if (hi == "" || v + 0 > hi) hi = v + 0
        }
        printf " %9.2f-%-9.2f", lo, hi
      }
      for (i = 2; i <= n; i++) {
        lo = hi = ""
        for (r = 1; r <= rounds; r++) {
          a = t[r, L[i], S[s]]; b = t[r, L[1], S[s]]
          if (a == "" || b == "" || b + 0 == 0) continue
          q = a / b
          if (lo == "" || q < lo) lo = q
          if (hi == "" || q > hi) hi = q
        }
        printf " %7.2f-%-9.2f", lo, hi
      }
      printf "\n"
    }
  }' "$results"
