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
save lighted --set SAMPLESIZE=2 --set LIGHTEN=1 --set FORCE=100 --set FALLOFF=300 --set SHADOW=30 --set SHADEFORCE=100 --gradient "$warm"
save shaded --set SAMPLESIZE=2 --set DARKEN=1 --set SHADEFORCE=100 --set SHADOW=30 --set FALLOFF=260
save fade --set SAMPLESIZE=2 --set DISTANCEFADE=1 --set FADEMULTIPLIER=1.2 --set FALLOFF=200 --gradient "$warm"
save haze --set SAMPLESIZE=2 --set GLOW=1 --set MULTIPLIER=70 --set FALLOFF=220 --gradient '#E0F0FFFF,#6090FF80,#2040A000'
save raytraced --set SAMPLESIZE=2 --set GLOW=1 --set RAYS=1 --set MULTIPLIER=100 --set FALLOFF=420 --set RENDERMODE=1 \
  --gradient "$warm"
save combined --set SAMPLESIZE=2 --set LIGHTEN=1 --set DARKEN=1 --set DISTANCEFADE=1 --set GLOW=1 --set RAYS=1 \
  --set FORCE=60 --set SHADEFORCE=70 --set MULTIPLIER=60 --set FALLOFF=320 --set RENDERMODE=1 \
  --gradient "$warm"
echo "examples regenerated in $here"
