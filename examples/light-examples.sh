#!/bin/sh
# Lights the examples into a folder with the solvane tool of a build:
#   examples/light-examples.sh BUILD_DIR OUT_DIR
# Every sprite with every preset, and the sequence with its light following
# the recorded stroke. A preference store of its own keeps the user's apart.
set -eu
build=${1:?usage: light-examples.sh BUILD_DIR OUT_DIR}
out=${2:?usage: light-examples.sh BUILD_DIR OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
solvane="$build/bin/solvane"
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
mkdir -p "$out"

for sprite in orb star scene; do
  case $sprite in
  orb) light=30,24 ;;
  star) light=140,20 ;;
  scene) light=210,30 ;;
  esac
  for preset in lighted shaded fade haze raytraced combined; do
    "$solvane" render "$here/$sprite.png" -o "$out/$sprite-$preset.png" --quiet --yes \
      --prefs "$prefs/prefs.ini" --preset "$here/$preset.light" --light "$light"
  done
done

mkdir -p "$out/sequence"
"$solvane" render "$here"/sequence/frame*.png -o "$out/sequence/" --quiet --yes \
  --prefs "$prefs/prefs.ini" --preset "$here/raytraced.light" \
  --stroke "$here/sequence/stroke.txt" --set POSITIONSOURCE=1
echo "examples lit into $out"
