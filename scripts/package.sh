#!/usr/bin/env bash
# Builds the Debian package: a release build (no test seams) of the current build/ui/, then CPack.
# Prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
ui_dir=$(realpath "${OZM_UI_OUT:-build/ui}")
[ -f "$ui_dir/index.html" ] || { echo "no UI in $ui_dir: run make ui first" >&2; exit 1; }
out=build/package
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DOZM_TEST_SEAMS=OFF -DBUILD_TESTING=OFF \
  -DOZM_UI_DIR="$ui_dir" >/dev/null
cmake --build "$out" -j"${JOBS:-2}" >/dev/null
(cd "$out" && cpack -G DEB >/dev/null)
ls -t "$out"/ozm-reader_*.deb | head -n1
