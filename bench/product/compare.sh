#!/bin/bash
# Runs product_bench programs side by side: in every round, each option set
# on each program in turn (a .exe under 32-bit wine), so that all programs
# meet the same load from other work. Prints, per option set, each program's
# range of best frame times over the rounds and the range of its ratio to the
# first program within the same round.
#   bench/product/compare.sh [--rounds N] [--frames N] [--size WxH] [--core C]
#                            [--modes "lone sequence"] [--lone-only LABEL]...
#                            [--ratio A/B]... LABEL=PROGRAM...
# --core C pins every program to processor C (taskset), so that a frame is
# not moved from processor to processor midway.
# --modes names the ways frames are timed, each in every round: lone frames
# (the default), and the frames of one sequence (product_bench --sequence),
# one table each. --lone-only LABEL: that program has no --sequence (a build
# from before it, whose frames all kept their memory): its lone frames stand
# in the sequence table, marked so. --ratio A/B prints A's frame over B's,
# within each round, in place of every program over the first.
# COMPARE_SETS="Fade+Rays ..." times only those option sets; COMPARE_RAW=FILE
# keeps every measurement as "round label set ms mode" lines.
set -u -o pipefail

rounds=3 frames=3 size=1920x1080 pin=() modes=lone lone_only=" " ratios=""
while [ $# -gt 0 ]; do
  case $1 in
  --rounds) rounds=$2; shift 2 ;;
  --frames) frames=$2; shift 2 ;;
  --size) size=$2; shift 2 ;;
  --core) pin=(taskset -c "$2"); shift 2 ;;
  --modes) modes=$2; shift 2 ;;
  --lone-only) lone_only+="$2 "; shift 2 ;;
  --ratio) ratios+="$2 "; shift 2 ;;
  *) break ;;
  esac
done
usage="usage: $0 [--rounds N] [--frames N] [--size WxH] [--core C] [--modes \"lone sequence\"] [--lone-only LABEL]... [--ratio A/B]... LABEL=PROGRAM..."
if [ $# -lt 1 ]; then
  echo "$usage" >&2
  exit 64
fi
for mode in $modes; do
  case $mode in
  lone | sequence) ;;
  *) echo "$0: unknown mode '$mode' (lone, sequence)" >&2; exit 64 ;;
  esac
done
labels=$(for pair in "$@"; do echo "${pair%%=*}"; done | paste -sd' ')
for ratio in $ratios; do
  for side in "${ratio%%/*}" "${ratio#*/}"; do
    if [[ " $labels " != *" $side "* ]]; then
      echo "$0: --ratio $ratio names no program's label" >&2
      exit 64
    fi
  done
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
prefix=${SOLVANE_WINEPREFIX:-$here/../../build/mingw/wineprefix}
wine_run=$here/../../cmake/wine-run.sh
sets=${COMPARE_SETS:-"Lighted Shaded Fade Haze AllFour Fade+Rays Haze+Rays AllFour+Rays AllFour+High memcpy"}

run() { # program option-set mode: prints "option-set best"
  local program=$1 only=$2 mode=$3 args=(--frames "$frames" --size "$size")
  [ "$mode" = sequence ] && args+=(--sequence)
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
failed=0
for round in $(seq 1 "$rounds"); do
  for set in $sets; do
    for mode in $modes; do
      for pair in "$@"; do
        label=${pair%%=*} program=${pair#*=} as=$mode
        [ "$mode" = sequence ] && [[ $lone_only == *" $label "* ]] && as=lone
        # A program that fails (its frames' bytes differ, it stopped) leaves
        # its figure out and the whole run failing.
        if ! out=$(run "$program" "$set" "$as"); then
          echo "$label failed on $set ($mode)" >&2
          failed=1
        fi
        echo "$out" | while read -r name best; do
          [ -n "$name" ] && echo "$round $label $name $best $mode" >>"$results"
        done
      done
    done
  done
  echo "round $round of $rounds done" >&2
done

[ -n "${COMPARE_RAW:-}" ] && cp "$results" "$COMPARE_RAW"
[ -z "$ratios" ] && ratios=$(for l in $labels; do [ "$l" != "${labels%% *}" ] && echo "$l/${labels%% *}"; done | paste -sd' ')
for mode in $modes; do
  awk -v labels="$labels" -v sets="$sets" -v rounds="$rounds" -v size="$size" -v mode="$mode" \
    -v ratios="$ratios" -v lone_only="$lone_only" '
    $5 == mode { t[$1, $2, $3] = $4 }
    END {
      n = split(labels, L, " "); m = split(sets, S, " "); k = split(ratios, Q, " ")
      what = mode == "sequence" ? "the frames of one sequence" : "lone frames"
      printf "# %s, %s, ms a frame, best of each run; min-max over %d rounds; ratios within the same round\n", size, what, rounds
      if (mode == "sequence" && lone_only != " ")
        printf "# lone frames stand in for:%s(no sequence mode)\n", lone_only
      printf "%-14s", "option set"
      for (i = 1; i <= n; i++) printf " %19s", L[i]
      for (j = 1; j <= k; j++) printf " %17s", Q[j]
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
          if (lo == "") printf " %19s", "-"; else printf " %9.2f-%-9.2f", lo, hi
        }
        for (j = 1; j <= k; j++) {
          split(Q[j], side, "/")
          lo = hi = ""
          for (r = 1; r <= rounds; r++) {
            a = t[r, side[1], S[s]]; b = t[r, side[2], S[s]]
            if (a == "" || b == "" || b + 0 == 0) continue
            q = a / b
            if (lo == "" || q < lo) lo = q
            if (hi == "" || q > hi) hi = q
          }
          if (lo == "") printf " %17s", "-"; else printf " %7.2f-%-9.2f", lo, hi
        }
        printf "\n"
      }
    }' "$results"
done
exit "$failed"
