#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the run command need.
# Safe to run repeatedly; needs root (or sudo) for apt-get.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format
  qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-httpserver-dev qt6-declarative-dev
  libqt6sql6-sqlite libqt6sql6-psql libpq-dev postgresql-15 nginx qcoro-qt6-dev qt6-translations-l10n qt6-l10n-tools
  libsimdjson-dev rapidjson-dev libgl-dev libbenchmark-dev
  fonts-noto-cjk fonts-material-design-icons-iconfont
  poppler-utils xvfb xauth desktop-file-utils
)

# npm fetches MathJax and its bundler for the formula typesetter at configure
# time, and Node.js runs the bundler. Debian's only when there are none on PATH
# (a machine may carry Node.js from elsewhere).
{ command -v npm && command -v node; } >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
