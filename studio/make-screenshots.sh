#!/bin/bash
# Makes the README's screenshots of the studio under an X server of its own:
#   studio/make-screenshots.sh [BUILD]   (default build/release)
# screenshot.png: an example lit with the combined preset; screenshot-fr.png:
# the French panel over the example sequence with its stroke.
set -eu -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
studio=$build/bin/solvane-studio
prefs=$(mktemp -d)
trap 'rm -rf "$prefs"' EXIT
shoot() {
  xvfb-run -a -s "-screen 0 1280x800x24" "$studio" --prefs "$prefs/$1.ini" "${@:2}"
}
cd "$root"
shoot en examples/scene.png --preset examples/combined.light --light 100,80 \
  --snapshot studio/screenshot.png
shoot fr examples/sequence/frame0*.png --stroke examples/sequence/stroke.txt \
  --preset examples/raytraced.light --lang fr --snapshot studio/screenshot-fr.png
echo "studio/screenshot.png studio/screenshot-fr.png"
