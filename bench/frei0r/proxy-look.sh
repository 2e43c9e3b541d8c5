#!/bin/bash
# How much a half-size proxy's light differs from the full frame's, with and
# without the filter's reference width: the example scene lit at 1920 × 1080
# and at 960 × 540 (the same settings, the light at the same fraction), the
# full frame scaled down by area, and the mean absolute difference over every
# channel printed for both proxies, with their ratio. Owns its scratch folder.
#   bench/frei0r/proxy-look.sh [BUILD]   (default build/release)
set -u -o pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd) || exit 2
[[ -e $build/frei0r-1/solvane.so ]] || { echo "missing $build/frei0r-1/solvane.so" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FREI0R_PATH=$build/frei0r-1

# preset|x|y|gradient|processors|lighted|shaded|fade|haze|rays|high|strength
# |falloff|sampling|size|power|mult|density|preset first|reach, then the
# boxes in pixels: Falloff 700, Size 24; the reference width last.
look() {
  echo "|0.42|0.38||0|y|y|y|y|y|n|0.3|0|0|0|0.3|0.1|0.2|n|0|0|700|0|24|0|0|$1"
}
light() { # SIZE REFERENCE OUT
  ffmpeg -nostdin -v error -y -i "$root/examples/scene.png" \
    -vf "format=rgba,scale=$1:flags=area,frei0r=filter_name=solvane:filter_params='$(look "$2")'" \
    -pix_fmt rgba "$3" || exit 1
}
light 1920:1080 0 "$work/full.png"
light 960:540 0 "$work/proxy.png"
light 960:540 1920 "$work/proxy-reference.png"
ffmpeg -nostdin -v error -y -i "$work/full.png" -vf scale=960:540:flags=area -pix_fmt rgba \
  -f rawvideo "$work/full-scaled.rgba" || exit 1
for p in proxy proxy-reference; do
  ffmpeg -nostdin -v error -y -i "$work/$p.png" -f rawvideo -pix_fmt rgba "$work/$p.rgba" || exit 1
done
python3 - "$work/full-scaled.rgba" "$work/proxy.rgba" "$work/proxy-reference.rgba" <<'END'
import sys
full, plain, scaled = (open(p, 'rb').read() for p in sys.argv[1:4])
def mean(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)
m_plain, m_scaled = mean(full, plain), mean(full, scaled)
print(f"960x540 proxy against the 1920x1080 frame scaled down, mean absolute difference per channel:")
print(f"  pixel settings as given:         {m_plain:.2f} levels")
print(f"  reference width 1920:            {m_scaled:.2f} levels")
print(f"  ratio: {m_plain / m_scaled:.1f}x less with the reference width" if m_scaled > 0 else "  equal")
END
