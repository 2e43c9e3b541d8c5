#!/bin/bash
# Makes sure the Debian packages of scripts/packages.txt are installed: as
# root it installs the missing ones with apt-get; anyone else is shown the
# one apt-get line to run. Owns no state.
#   ensure-packages.sh main|test   (test: everything; main: the main job's)
set -u -o pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
want=${1:-test}

packages=()
# Packages whose recommends would only add weight (ffmpeg's and melt's pull
# in some 190 packages that no test needs).
without_recommends=()
while read -r name needed_by how _; do
  [[ -z $name || $name == \#* ]] && continue
  if [[ $want == test || $needed_by == main ]]; then
    packages+=("$name")
    [[ ${how:-} == no-recommends ]] && without_recommends+=("$name")
  fi
done <"$here/packages.txt"

missing=()
need_i386=0
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
  if [[ $p == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    need_i386=1
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  line="apt-get update && apt-get install -y ${missing[*]}"
  [[ $need_i386 -eq 1 ]] && line="dpkg --add-architecture i386 && $line"
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root, then run this command again:" >&2
  echo "  sudo sh -c '$line'" >&2
  exit 2
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ $need_i386 -eq 1 ]]; then
  dpkg --add-architecture i386 || exit 1
fi
apt-get update -q || exit 1
plain=() light=()
for p in "${missing[@]}"; do
  if [[ " ${without_recommends[*]} " == *" $p "* ]]; then light+=("$p"); else plain+=("$p"); fi
done
if [[ ${#plain[@]} -gt 0 ]]; then
  apt-get install -y -q "${plain[@]}" </dev/null || exit 1
fi
if [[ ${#light[@]} -gt 0 ]]; then
  apt-get install -y -q --no-install-recommends "${light[@]}" </dev/null || exit 1
fi
