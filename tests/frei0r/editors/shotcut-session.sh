#!/bin/bash
# Shotcut as its user meets the filter, under Xvfb: a clip opened and
# appended to the timeline, "Solvane Light" found in the Filters panel and
# added, Lighted, Fade and Volumic Haze ticked in its panel and a preset
# typed into its field (its other ticks and boxes stay the preset's), the
# project saved; then the saved project rendered by melt, as Shotcut
# renders, and its first frame compared byte for byte with solvane render.
#
#   shotcut-session.sh PREFIX SOLVANE WORKDIR
#
# Shotcut reads filter folders only from the share folder beside its own
# program: the session runs a copy of /usr/bin/shotcut from WORKDIR/bin, with
# Shotcut's share folder linked beside it and the installed filter folder
# added. Runs inside a display (xvfb-run). Exit 0 when the frames are equal.
set -u -o pipefail
prefix=$1 solvane=$2 work=$3
preset=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../examples" && pwd)/raytraced.light
rm -rf "$work" && mkdir -p "$work/home" "$work/run" "$work/bin" "$work/share/shotcut/qml/filters"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run MLT_FREI0R_PLUGIN_PATH=$prefix/lib/frei0r-1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/session-support.sh"

cp "$(command -v shotcut)" "$work/bin/shotcut" || fail "no shotcut"
ln -s /usr/share/shotcut/translations "$work/share/shotcut/translations"
for d in /usr/share/shotcut/qml/*; do
  [[ $(basename "$d") == filters ]] || ln -s "$d" "$work/share/shotcut/qml/"
done
for d in /usr/share/shotcut/qml/filters/*; do ln -s "$d" "$work/share/shotcut/qml/filters/"; done
ln -s "$prefix/share/shotcut/qml/filters/solvane" "$work/share/shotcut/qml/filters/solvane"

ffmpeg -nostdin -v error -y -i "$here/../../../examples/scene.png" \
  -vf scale=1920:1080:flags=neighbor -pix_fmt rgba "$work/clip.png" || fail "no clip"

start_desktop
"$work/bin/shotcut" --noupgrade "$work/clip.png" >"$work/shotcut.log" 2>&1 &
app=$!
wait_window "Shotcut" 60 || fail "Shotcut did not open"
sleep 8
# The layout of a fresh configuration on a 1600 × 1000 screen.
click 341 616                 # the timeline's Append
click 355 708                 # the clip on V1
click 268 560                 # the Filters tab
click 187 530                 # Add a filter
xdotool type --delay 60 "solvane"
sleep 1.5
shot "$work/filters.png"
click 267 370                 # "Solvane Light"
sleep 2
for xy in "445 396" "678 396" "445 431"; do # Lighted, Fade, Volumic Haze
  click $xy
done
click 585 312                 # the preset's field
xdotool type --delay 30 "$preset"
xdotool key Return
sleep 2
shot "$work/panel.png"
save_and_quit "Save XML" "$work/saved.mlt"
[[ -s $work/saved.mlt ]] || fail "Shotcut saved no project (screens in $work)"
grep -q '<property name="mlt_service">frei0r.solvane</property>' "$work/saved.mlt" ||
  fail "the saved project holds no Solvane Light"
grep -q '<property name="18">1</property>' "$work/saved.mlt" ||
  fail "the saved project lacks the panel's preset first"
grep -q "<property name=\"0\">$preset</property>" "$work/saved.mlt" ||
  fail "the saved project lacks the preset typed into its field"

melt_render "$work/melt001.png" -quiet "$work/saved.mlt" in=0 out=0 \
  -consumer "avformat:$work/melt%03d.png" vcodec=png pix_fmt=rgba real_time=0 ||
  fail "melt did not render the project"
"$solvane" render "$work/clip.png" -o "$work/tool.png" --alpha straight --quiet --yes \
  --prefs "$work/fresh.ini" --preset "$preset" --set LIGHTEN=1 --set DISTANCEFADE=1 --set GLOW=1 ||
  fail "solvane render failed"
same_pixels "$work/melt001.png" "$work/tool.png" || fail "Shotcut's frame differs from solvane render"
same_pixels "$work/melt001.png" "$work/clip.png" && fail "the frame came out unlit"
echo "shotcut: the filter listed, added, given a preset, saved; melt's first frame equals solvane render"
