#!/bin/bash
# The test command. Installs what the build needs (as root), then builds and
# tests every target: native, native under ASan+UBSan, the threaded cases
# under TSan, the 32-bit Windows build under wine, and then the extra steps
# of scripts/test.d/ in name order. Prints one line per stage and, last,
# "N passed, N failed" over every ctest run; exits non-zero if anything failed.
#
#   scripts/test.sh [STAGE...]     stages: native asan tsan mingw extra
#                                  (default: all of them, in that order)
#   SOLVANE_JOBS=N                 parallel jobs (default: nproc)
#
# Extra steps: every scripts/test.d/*.sh is sourced, in name order, in a
# subshell of its own after the four stages, with these functions at hand:
#   run_preset NAME [CTEST-ARGS...]   configure, build and ctest a preset of
#                                     CMakePresets.json, recorded as a stage
#   run_stage NAME COMMAND...         any command, recorded as a stage
#   record_ctest NAME LOG             add the counts of a ctest output log
# and $ROOT (the source tree), $JOBS, $LOGS (a folder for logs). A step must
# record what it runs through these; a step that fails without recording
# anything is recorded as failed under its file name.
set -u -o pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${SOLVANE_JOBS:-$(nproc)}
LOGS=$ROOT/build/test-logs
RESULTS=$LOGS/results.txt
FAILURES=$LOGS/failures.txt
export ROOT JOBS LOGS RESULTS FAILURES
cd "$ROOT" || exit 1

bash "$ROOT/scripts/ensure-packages.sh" test || exit $?

mkdir -p "$LOGS"
: >"$RESULTS"
: >"$FAILURES"
started_at=$SECONDS

# record NAME STATUS PASSED FAILED SECONDS NOTE
record() {
  printf '%s|%s|%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" "$5" "$6" >>"$RESULTS"
}

# The counts from ctest's closing line, "…, F tests failed out of T".
# A log may hold several ctest runs: their counts are added.
ctest_counts() {
  local line passed=0 failed=0
  while read -r line; do
    if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
      passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
      failed=$((failed + BASH_REMATCH[1]))
    fi
  done < <(grep -E '[0-9]+ tests? failed out of [0-9]+' "$1")
  echo "$passed $failed"
}

# The tests of tests/intermittent.txt as one ctest regular expression.
INTERMITTENT=$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' -e 's/\./\\./g' \
  "$ROOT/tests/intermittent.txt" 2>/dev/null | paste -sd '|' -)
INTERMITTENT=${INTERMITTENT:+^($INTERMITTENT)\$}

# The names ctest lists under "The following tests FAILED:", one per line.
ctest_failed_names() {
  sed -n '/The following tests FAILED:/,$p' "$1" |
    sed -n -E 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/p'
}

record_ctest() {
  local name=$1 log=$2 status=${3:-0} seconds=${4:-0} passed failed names retried note
  read -r passed failed < <(ctest_counts "$log")
  if [[ $status -eq 0 && $failed -ne 0 ]]; then status=1; fi
  if [[ $passed -eq 0 && $failed -eq 0 ]]; then
    # No closing line: ctest found no tests or did not finish.
    record "$name" 1 0 0 "$seconds" "ctest gave no result"
  else
    names=$(ctest_failed_names "$log" | paste -sd ' ' -)
    # Tests that failed a first run and passed their second.
    retried=$(grep -E '\*\*\*(Failed|Timeout|Exception)' "$log" |
      sed -n -E 's/.* Test +#[0-9]+: ([^ ]+) .*/\1/p' | sort -u |
      while read -r test; do [[ " $names " == *" $test "* ]] || echo "$test"; done | paste -sd ' ' -)
    note=${names:+failed: $names}
    [[ -n $retried ]] && note="${note:+$note; }passed on a second run: $retried"
    record "$name" "$status" "$passed" "$failed" "$seconds" "$note"
    ctest_failed_names "$log" | while read -r test; do
      printf '%s|%s|%s\n' "$name" "$test" "$log" >>"$FAILURES"
    done
  fi
}

run_stage() {
  local name=$1 start=$SECONDS status
  shift
  echo "=== $name: $*"
  "$@" 2>&1 | tee "$LOGS/$name.log"
  status=${PIPESTATUS[0]}
  record "$name" "$status" 0 0 $((SECONDS - start)) ""
  return "$status"
}

# Configure, build (as much as builds: a broken program fails its own tests,
# not every other one) and test one preset.
run_preset() {
  local name=$1 start=$SECONDS build_status status=0 log
  shift
  log=$LOGS/$name.log
  echo "=== $name: configure, build, test"
  {
    cmake --preset "$name" &&
      {
        cmake --build --preset "$name" -j "$JOBS" -- -k 0
        build_status=$?
        # -R replaces a preset's own name filter, so the second run takes
        # only the listed tests this preset runs.
        local listed=""
        if [[ -n $INTERMITTENT && " $* " != *" --repeat "* ]]; then
          listed=$(ctest --preset "$name" -N "$@" | sed -n -E 's/^ *Test +#[0-9]+: (.*)$/\1/p' |
            grep -x -E "$INTERMITTENT" | sed 's/\./\\./g' | paste -sd '|' -)
        fi
        if [[ -n $listed ]]; then
          ctest --preset "$name" -j "$JOBS" -E "$INTERMITTENT" "$@"
          status=$?
          # A second run of a known intermittent test that failed; a
          # second failure fails the stage.
          ctest --preset "$name" -j "$JOBS" -R "^($listed)\$" --no-tests=ignore \
            --repeat until-pass:2 "$@" || status=1
        else
          ctest --preset "$name" -j "$JOBS" "$@"
          status=$?
        fi
        [[ $build_status -eq 0 ]] || exit "$build_status"
        exit "$status"
      }
  } 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  record_ctest "$name" "$log" "$status" $((SECONDS - start))
  return "$status"
}

stage_native() { run_preset native; }
stage_asan() { run_preset asan; }
stage_tsan() { run_preset tsan; }

# Wine's server and its services are started here, outside ctest, so that
# none holds ctest's pipes; one prefix for the whole run, stopped on exit.
stage_mingw() {
  local prefix=$ROOT/build/mingw/wineprefix status
  trap '"$ROOT/cmake/wine-run.sh" "$prefix" stop' EXIT
  trap '"$ROOT/cmake/wine-run.sh" "$prefix" stop; exit 130' INT TERM
  # A fresh prefix each run, so that nothing a test left in it carries over.
  "$ROOT/cmake/wine-run.sh" "$prefix" stop
  rm -rf "$prefix"
  "$ROOT/cmake/wine-run.sh" "$prefix" start || {
    record mingw 1 0 0 0 "wine did not start"
    return 1
  }
  # Under a loaded machine wine itself now and then crashes a test process
  # at exit, after every assertion passed; such a case gets one more try.
  # A case that fails twice still fails the stage, and ctest names it.
  run_preset mingw --repeat until-pass:2
  status=$?
  "$ROOT/cmake/wine-run.sh" "$prefix" stop
  trap - EXIT INT TERM
  return "$status"
}

stage_extra() {
  local step name before after status
  shopt -s nullglob
  for step in "$ROOT"/scripts/test.d/*.sh; do
    name=$(basename "$step" .sh)
    before=$(wc -l <"$RESULTS")
    (
      # shellcheck source=/dev/null
      source "$step"
    )
    status=$?
    after=$(wc -l <"$RESULTS")
    if [[ $status -ne 0 && $after -eq $before ]]; then
      record "$name" "$status" 0 0 0 "step failed"
    fi
  done
  shopt -u nullglob
}

stages=("$@")
[[ ${#stages[@]} -eq 0 ]] && stages=(native asan tsan mingw extra)
for s in "${stages[@]}"; do
  if ! declare -F "stage_$s" >/dev/null; then
    echo "unknown stage: $s (stages: native asan tsan mingw extra)" >&2
    exit 64
  fi
done
for s in "${stages[@]}"; do
  "stage_$s"
done

# The end of each failed test's output, so that a log cut to its last lines
# still shows why. ctest prints a failed test's output after its verdict
# line, up to the next verdict or the closing count.
while IFS='|' read -r stage test log; do
  echo
  echo "=== $stage: $test failed; the end of its output (in $log)"
  awk -v name="$test" '
    index($0, " " name " ") && / Test +#[0-9]+: / && !/ Passed / { inside = 1; kept = 0 }
    inside && kept > 0 && (/ Test +#[0-9]+: / || /^ *Start +[0-9]+: / || /tests? failed out of/) { inside = 0 }
    inside { lines[kept++ % 30] = $0 }
    END { first = kept > 30 ? kept - 30 : 0; for (i = first; i < kept; i++) print lines[i % 30] }
  ' "$log"
done <"$FAILURES"

# The summary: one line per stage, then the sum of the ctest counts.
echo
echo "=== summary ($((SECONDS - started_at)) s, $JOBS jobs)"
overall=0 total_passed=0 total_failed=0
while IFS='|' read -r name status passed failed seconds note; do
  if [[ $status -eq 0 ]]; then verdict=ok; else verdict=FAILED overall=1; fi
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
  line="$name: $verdict, $passed passed, $failed failed, ${seconds} s"
  [[ -n $note ]] && line="$line ($note)"
  echo "$line"
done <"$RESULTS"
echo "$total_passed passed, $total_failed failed"
exit "$overall"
