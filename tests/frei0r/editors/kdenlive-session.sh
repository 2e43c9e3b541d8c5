#!/bin/bash
# Kdenlive as its user meets the filter, under Xvfb: a clip put on the
# timeline, "Solvane light" found in the Effects list and dropped on it,
# Lighted, Fade and Volumic Haze ticked in its panel and a preset typed into
# its file field (its other ticks and boxes stay the preset's), the project
# saved;
# then the saved project rendered by melt, as Kdenlive renders, at the clip's
# first frame, and that frame compared byte for byte with solvane render's
# frame laid over the black background track Kdenlive composites clips on.
#
#   kdenlive-session.sh PREFIX SOLVANE WORKDIR
#
# PREFIX: where `cmake --install` put the filter and its description.
# Runs inside a display (xvfb-run); starts openbox and Kdenlive and ends
# both by process id. Exit 0 when the frames are equal.
set -u -o pipefail
prefix=$1 solvane=$2 work=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
preset=$here/../../../examples/raytraced.light
rm -rf "$work" && mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
export XDG_DATA_DIRS=$prefix/share:/usr/share MLT_FREI0R_PLUGIN_PATH=$prefix/lib/frei0r-1
source "$here/session-support.sh"

ffmpeg -nostdin -v error -y -i "$here/../../../examples/scene.png" \
  -vf scale=1920:1080:flags=neighbor -pix_fmt rgba "$work/clip.png" || fail "no clip"

start_desktop
dbus-run-session -- kdenlive -i "$work/clip.png" >"$work/kdenlive.log" 2>&1 &
app=$!
wait_window "Kdenlive" 60 || fail "Kdenlive did not open"
sleep 8 # the bin's thumbnail and the layout settle
# The layout of a fresh configuration on a 1600 × 1000 screen.
drag 196 207 420 795          # the clip from the bin onto V1
click 327 556                 # the Effects tab under the bin
click 340 167
xdotool type --delay 60 "solvane"
sleep 1.5
shot "$work/effects.png"
drag 230 208 449 795          # "Solvane light" onto the clip
click 449 795                 # the clip, to show its effects
click 1229 875                # the Effect/Composition Stack tab
for y in 690 723 741; do      # Lighted, Fade, Volumic Haze
  click 1274 "$y"
done
click 1341 646                # the preset's file field
xdotool type --delay 30 "$preset"
xdotool key Return
sleep 2
shot "$work/panel.png"
save_and_quit "Save As" "$work/saved.kdenlive"
[[ -s $work/saved.kdenlive ]] || fail "Kdenlive saved no project (screens in $work)"
grep -q '<property name="mlt_service">frei0r.solvane</property>' "$work/saved.kdenlive" ||
  fail "the saved project holds no Solvane light"
grep -q '<property name="18">1</property>' "$work/saved.kdenlive" ||
  fail "the saved project lacks the description's preset first"
grep -q "<property name=\"0\">$preset</property>" "$work/saved.kdenlive" ||
  fail "the saved project lacks the preset typed into its field"

# The clip's first frame: after the blank Kdenlive left before it, at 25 fps.
blank=$(grep -o '<blank length="[0-9:.]*"' "$work/saved.kdenlive" | tail -n 1 | grep -o '[0-9:.]*"' | tr -d '"')
frame=$(awk -F: -v t="${blank:-0:0:0}" 'BEGIN { split(t, p, ":"); printf "%d", (p[1] * 3600 + p[2] * 60 + p[3]) * 25 + 0.5 }')
melt_render "$work/melt001.png" -quiet "$work/saved.kdenlive" in="$frame" out="$frame" \
  -consumer "avformat:$work/melt%03d.png" vcodec=png pix_fmt=rgba real_time=0 ||
  fail "melt did not render the project"
"$solvane" render "$work/clip.png" -o "$work/tool.png" --alpha straight --quiet --yes \
  --prefs "$work/fresh.ini" --preset "$preset" --set LIGHTEN=1 --set DISTANCEFADE=1 --set GLOW=1 ||
  fail "solvane render failed"
same_over_black "$work/melt001.png" "$work/tool.png" ||
  fail "Kdenlive's frame differs from solvane render's frame over its black track"
same_over_black "$work/melt001.png" "$work/clip.png" && fail "the frame came out unlit"
echo "kdenlive: the effect listed, applied, given a preset, saved; melt's frame $frame equals solvane render"
