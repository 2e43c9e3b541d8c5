#!/bin/bash
# The main job: installs what the release build needs (as root), builds the
# release preset's plug-in, toolbox and tool, and runs the tool: the About
# box, then the examples lit into out/. Owns build/release and out/.
set -u -o pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${SOLVANE_JOBS:-$(nproc)}
cd "$ROOT" || exit 1

bash "$ROOT/scripts/ensure-packages.sh" main || exit $?

cmake --preset release || exit 1
cmake --build --preset release -j "$JOBS" --target Solvane PlugInToolbox solvane || exit 1

tool=$ROOT/build/release/bin/solvane
if [[ -x $tool ]]; then
  "$tool" about || exit 1
else
  echo "main-job: $tool was not built" >&2
  exit 1
fi
# Every example sprite with every example preset, and the example sequence
# along its stroke, lit into out/.
sh "$ROOT/examples/light-examples.sh" "$ROOT/build/release" "$ROOT/out" || exit 1
