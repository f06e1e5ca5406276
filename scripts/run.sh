#!/usr/bin/env bash
# Starts the reader. On a machine without a display it runs it under a virtual display,
# waits for its window, saves a screenshot, prints the screenshot's path and ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
reader="$PWD/build/ozm-reader"
[ -x "$reader" ] || { echo "build/ozm-reader is missing: run make build" >&2; exit 1; }
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then exec "$reader" "$@"; fi

shot="$PWD/build/screenshot.png"
profile=$(mktemp -d)
export XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache"
export XDG_RUNTIME_DIR="$profile/runtime" NO_AT_BRIDGE=1 GDK_BACKEND=x11
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export reader shot
bash scripts/with-display.sh dbus-run-session -- bash -c '
  "$reader" "$@" >"$XDG_RUNTIME_DIR/reader.log" 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 150); do
    win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$win" ]; then
    echo "the reader window did not appear" >&2
    cat "$XDG_RUNTIME_DIR/reader.log" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  # Wait for the page to paint: a blank window has a handful of colours at most.
  for _ in $(seq 60); do
    import -window "$win" "$shot" 2>/dev/null || true
    colours=$(identify -format %k "$shot" 2>/dev/null || echo 0)
    [ "${colours:-0}" -gt 40 ] && break
    sleep 1
  done
  sleep 1
  import -window root "$shot"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' bash "$@"
rm -rf "$profile"
echo "OZM Reader ran under a virtual display; screenshot of its window: $shot"
