# The video editors as their users meet the filter: Kdenlive and Shotcut
# under Xvfb with openbox, each driven by xdotool through listing the
# filter, applying it to a clip, ticking options and saving the project,
# which melt then renders as the editor renders; the frame must equal
# solvane render's (tests/frei0r/editors/). The filter and the editors'
# descriptions are installed into a prefix of the build folder first.
# Skipped, and recorded so, where an editor or Xvfb is not installed.
editors_start=$SECONDS
editors_prefix=$ROOT/build/editors/prefix
echo "=== editors: Kdenlive and Shotcut under Xvfb, their projects rendered by melt"
if ! cmake --preset native >"$LOGS/editors-build.log" 2>&1 ||
  ! cmake --build --preset native -j "$JOBS" --target solvane solvane_frei0r \
    >>"$LOGS/editors-build.log" 2>&1 ||
  ! cmake --install "$ROOT/build/native" --prefix "$editors_prefix" >>"$LOGS/editors-build.log" 2>&1; then
  tail -n 20 "$LOGS/editors-build.log"
  record editors 1 0 0 $((SECONDS - editors_start)) "build failed: build/test-logs/editors-build.log"
  return 1
fi
editors_status=0
for editor in kdenlive shotcut; do
  if ! command -v "$editor" >/dev/null || ! command -v xvfb-run >/dev/null ||
    ! command -v openbox >/dev/null || ! command -v xdotool >/dev/null; then
    echo "editors: $editor skipped: it, xvfb-run, openbox or xdotool is not installed"
    record "editors-$editor" 0 0 0 0 "skipped: not installed"
    continue
  fi
  run_stage "editors-$editor" timeout 240 xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$ROOT/tests/frei0r/editors/$editor-session.sh" "$editors_prefix" \
    "$ROOT/build/native/bin/solvane" "$ROOT/build/editors/$editor" || editors_status=1
done
return $editors_status
