#!/usr/bin/env bash
# Runs a command with a display: the current one when DISPLAY is set, otherwise a virtual
# display (Xvfb) with a window manager (openbox) that ends with the command.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi

fifo_dir=$(mktemp -d)
trap 'kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
exec {fd}>"$fifo_dir/display"
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$fifo_dir/display" ] && break; sleep 0.1; done
[ -s "$fifo_dir/display" ] || { echo "with-display: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fifo_dir/display")"
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
"$@"
