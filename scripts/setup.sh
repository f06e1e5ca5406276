#!/usr/bin/env bash
# Installs every system package and npm package a fresh Debian 12 machine lacks.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  # host build
  build-essential cmake pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev brotli
  googletest libgtest-dev clang libclang-rt-14-dev nlohmann-json3-dev
  # UI build and browser-mode tests
  chromium fonts-noto-core
  # real-host tests: virtual display, window manager, session bus, WebDriver, real input
  xvfb xauth openbox dbus dbus-x11 webkit2gtk-driver xdotool x11-utils at-spi2-core imagemagick
  # fixtures and outside references
  qpdf poppler-utils time openssl tesseract-ocr tesseract-ocr-ara tesseract-ocr-eng libreoffice-writer-nogui
  # packaging checks
  appstream desktop-file-utils librsvg2-bin dpkg-dev file xdg-utils libglib2.0-bin
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
$SUDO apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The machine image ships node 20; Debian 12's own is 18, too old for the UI tooling.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  echo "node 20 or newer is required (found $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

# npm ci wipes node_modules, so run it only when the lock changed since the last install.
if ! cmp -s package-lock.json node_modules/.ozm-installed-lock 2>/dev/null; then
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.ozm-installed-lock
fi
