# The farm on a real Slurm: a one-machine cluster (tests/farm/local-slurm.sh:
# munged, slurmctld and slurmd started as root without systemd, state and
# logs under build/farm-slurm) for the length of this step, stopped by
# process id afterwards, also when the step fails or is interrupted; then
# the FarmSlurm cases of the native build against it. Not root: skipped.
farm_start=$SECONDS
farm_dir=$ROOT/build/farm-slurm
farm_cluster=$ROOT/tests/farm/local-slurm.sh
echo "=== farm-slurm: a one-machine Slurm, then the farm's cases on it"
if [[ $(id -u) -ne 0 ]]; then
  echo "farm-slurm: skipped: starting Slurm's daemons needs root"
  record farm-slurm 0 0 0 0 "skipped: not root, no Slurm started"
  return 0
fi
if ! cmake --preset native >"$LOGS/farm-slurm-build.log" 2>&1 ||
  ! cmake --build --preset native -j "$JOBS" --target solvane Solvane farm_slurm_tests \
    >>"$LOGS/farm-slurm-build.log" 2>&1; then
  tail -n 20 "$LOGS/farm-slurm-build.log"
  record farm-slurm 1 0 0 $((SECONDS - farm_start)) "build failed: build/test-logs/farm-slurm-build.log"
  return 1
fi
trap '"$farm_cluster" stop "$farm_dir"' EXIT
trap '"$farm_cluster" stop "$farm_dir"; exit 130' INT TERM
if ! farm_conf=$("$farm_cluster" start "$farm_dir" 2>"$LOGS/farm-slurm-start.log"); then
  cat "$LOGS/farm-slurm-start.log"
  echo "farm-slurm: FAILED: Slurm did not start (logs in build/farm-slurm/log)"
  record farm-slurm 1 0 0 $((SECONDS - farm_start)) "Slurm did not start: build/test-logs/farm-slurm-start.log"
  return 1
fi
SOLVANE_SLURM_CONF=$farm_conf ctest --test-dir "$ROOT/build/native" -R '^FarmSlurm\.' \
  --output-on-failure --no-tests=error 2>&1 | tee "$LOGS/farm-slurm.log"
farm_status=${PIPESTATUS[0]}
"$farm_cluster" stop "$farm_dir"
trap - EXIT INT TERM
record_ctest farm-slurm "$LOGS/farm-slurm.log" "$farm_status" $((SECONDS - farm_start))
