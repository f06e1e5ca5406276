#!/usr/bin/env bash
# Every test layer; one failing layer does not hide the others, the exit status reports them all.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=()
run() { echo "=== $1"; shift; "$@" || failed+=("$*"); }
run "C++ unit tests" make -s test-cpp
run "fuzzing" make -s test-fuzz
run "UI unit tests" make -s test-unit
run "browser-mode tests" make -s test-browser
run "real-host tests" make -s test-host
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED layers: ${failed[*]}"
  exit 1
fi
echo "all test layers passed"
