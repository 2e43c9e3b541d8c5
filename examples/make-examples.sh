#!/bin/sh
# Regenerates the example sprites and presets in this folder from a build:
#   examples/make-examples.sh BUILD_DIR
# The sprites are drawn by solvane_make_sprites; each preset is saved by
# "solvane preset save" through the plug-in's own File > Save, from a
# preference store of its own so that nothing of the user's leaks in.
set -eu
build=${1:?usage: make-examples.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
bin="$build/bin"
mkdir -p "$here/sequence"
"$bin/solvane_make_sprites" "$here"

prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
save() {
  name=$1
  shift
  "$bin/solvane" preset save "$here/$name.light" --yes --quiet --prefs "$prefs/$name.ini" "$@"
}
warm='#FFF4D8FF,#FFB060FF,#C0402000'
# Rims a few pixels wide in the light's colour, on the contours facing it.
save lighted --set LIGHTEN=1 --set SAMPLESIZE=2 --set RENDERMODE=1 --set FORCE=100 --set SHADEFORCE=60 \
  --set SHADOW=12 --set FALLOFF=300 --gradient "$warm"
# Shade on the contours turned away from the light.
save shaded --set DARKEN=1 --set SAMPLESIZE=2 --set RENDERMODE=1 --set FORCE=100 --set SHADEFORCE=25 \
  --set SHADOW=14 --set FALLOFF=300
# A light's reach of 130 pixels: darker toward its edge, black beyond.
save fade --set DISTANCEFADE=1 --set FALLOFF=130
# Haze in the transparent parts, thinning with distance.
save haze --set GLOW=1 --set FORCE=100 --set MULTIPLIER=40 --set FALLOFF=200 \
  --gradient '#F0F8FFFF,#90B8FFFF,#3060E0FF'
# Haze with shadow rays: no haze where a shape stands between a pixel and
# the light, and the fade (its circle wider than the sprites) darkens what
# lies behind the shapes, so that their shadows fall across the haze.
save raytraced --set GLOW=1 --set RAYS=1 --set DISTANCEFADE=1 --set FADEMULTIPLIER=1.4 --set FORCE=100 \
  --set MULTIPLIER=50 --set FALLOFF=400 --set RENDERMODE=1 --gradient "$warm"
save combined --set LIGHTEN=1 --set DARKEN=1 --set DISTANCEFADE=1 --set GLOW=1 --set RAYS=1 \
  --set SAMPLESIZE=2 --set RENDERMODE=1 --set FORCE=100 --set SHADEFORCE=40 --set SHADOW=12 \
  --set MULTIPLIER=40 --set FADEMULTIPLIER=1.2 --set FALLOFF=360 --gradient "$warm"

# The README's pictures: each sprite as drawn, and lit by one preset, both
# laid over a checkerboard so that transparency shows as such.
pictures="$here/pictures"
mkdir -p "$pictures"
run=0
picture() {
  name=$1 sprite=$2 preset=$3 at=$4
  run=$((run + 1))
  rm -f "$prefs/lit.png"
  "$bin/solvane" render "$here/$sprite.png" -o "$prefs/lit.png" --quiet --prefs "$prefs/picture$run.ini" \
    --preset "$here/$preset.light" --light "$at"
  "$bin/solvane_make_sprites" --checkerboard "$here/$sprite.png" "$pictures/$sprite.png"
  "$bin/solvane_make_sprites" --checkerboard "$prefs/lit.png" "$pictures/$name.png"
}
picture lighted hero lighted 20,12
picture shaded hero shaded 20,12
picture contours landscape lighted 120,60
picture fade landscape fade 120,60
picture haze scene haze 140,118
picture raytraced scene raytraced 140,118
picture combined hero combined 20,12
echo "examples regenerated in $here"
