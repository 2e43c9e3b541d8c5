# Hardening: every fuzz target of fuzz/ for a short while (its committed
# corpus also replays under ctest in every preset), then "solvane validate"
# natively and under wine against the real Solvane.dll, its table in the log.
#   SOLVANE_FUZZ_SECONDS   seconds per fuzz target (default 30)
fuzz_seconds=${SOLVANE_FUZZ_SECONDS:-30}
fuzz_parallel=$((JOBS < 6 ? JOBS : 6))

run_stage fuzz-build bash -c 'cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$JOBS"'
run_stage fuzz "$ROOT/fuzz/run-fuzzers.sh" "$ROOT/build/fuzz" "$fuzz_seconds" "$fuzz_parallel" \
  "$LOGS/fuzz-run"

# Where no locale with a comma as decimal separator is installed, the
# validator builds one for its run with localedef (package locales).
validate_native() {
  cmake --preset native >/dev/null &&
    cmake --build --preset native -j "$JOBS" --target solvane Solvane >/dev/null &&
    "$ROOT/build/native/bin/solvane" validate
}
run_stage validate-native validate_native

validate_wine() {
  local prefix=$ROOT/build/mingw/wineprefix status
  cmake --preset mingw >/dev/null &&
    cmake --build --preset mingw -j "$JOBS" --target solvane Solvane >/dev/null || return 1
  "$ROOT/cmake/wine-run.sh" "$prefix" start || return 1
  (cd "$ROOT/build/mingw/bin" && "$ROOT/cmake/wine-run.sh" "$prefix" solvane.exe validate \
    --plugin 'Solvane.dll')
  status=$?
  "$ROOT/cmake/wine-run.sh" "$prefix" stop
  return "$status"
}
run_stage validate-wine validate_wine
