#!/usr/bin/env bash
# Installs what the build and the tests need (Debian packages, npm packages),
# skipping whatever is already there, then builds everything into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev
  libbrotli-dev libdbusmenu-glib-dev libxext-dev nlohmann-json3-dev libgtest-dev xvfb xauth x11-utils
  webkit2gtk-driver dbus dbus-x11 imagemagick openbox xdotool wmctrl xcompmgr picom ibus ibus-libpinyin python3-pyatspi at-spi2-core
  fonts-wqy-microhei fonts-wqy-zenhei fonts-arphic-uming fonts-arphic-ukai fonts-arphic-gbsn00lp fonts-cwtex-fs
  fonts-dejavu-core fonts-liberation fonts-noto-color-emoji)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi

# npm ci only when node_modules was not installed from this very lock file.
if [ ! -f node_modules/.varu-lock ] || ! cmp -s package-lock.json node_modules/.varu-lock; then
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.varu-lock
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
