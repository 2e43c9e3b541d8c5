#!/bin/sh
# Lights the examples into a folder with the solvane tool of a build:
#   examples/light-examples.sh BUILD_DIR OUT_DIR
# Every sprite with every preset, and the sequence with its light following
# the recorded stroke (its haze thinner, for frames that small). Every run
# has a fresh preference store, so that none inherits from another.
set -eu
build=${1:?usage: light-examples.sh BUILD_DIR OUT_DIR}
out=${2:?usage: light-examples.sh BUILD_DIR OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
solvane="$build/bin/solvane"
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
mkdir -p "$out/sequence"

# Each run starts from a preference store of its own, fresh, so that every
# picture shows its preset alone; the outputs of an earlier run are removed
# first, since the tool does not replace files unasked.
run=0
light() {
  output=$1
  shift
  run=$((run + 1))
  rm -f "$output"
  "$solvane" render "$@" -o "$output" --quiet --prefs "$prefs/run$run.ini"
}

for sprite in orb star scene hero landscape; do
  case $sprite in
  orb) at=30,30 ;;
  star) at=140,24 ;;
  scene) at=140,118 ;;
  hero) at=20,12 ;;
  landscape) at=120,60 ;;
  esac
  for preset in lighted shaded fade haze raytraced combined; do
    light "$out/$sprite-$preset.png" "$here/$sprite.png" --preset "$here/$preset.light" --light "$at"
  done
done

rm -f "$out"/sequence/frame*.png
run=$((run + 1))
"$solvane" render "$here"/sequence/frame*.png -o "$out/sequence/" --quiet \
  --prefs "$prefs/run$run.ini" --preset "$here/raytraced.light" \
  --stroke "$here/sequence/stroke.txt" --set POSITIONSOURCE=1 --set MULTIPLIER=20
echo "examples lit into $out"
