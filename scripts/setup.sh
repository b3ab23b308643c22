#!/usr/bin/env bash
# Installs what is missing (Debian packages only) and builds both presets.
# Safe to run again: apt-get runs only when a package is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo

# The x86 build's tests run under 32-bit Wine: wine32 comes from the i386
# architecture, which a fresh amd64 machine does not have yet.
if ! grep -qx i386 <<<"$(dpkg --print-foreign-architectures)"; then
  echo "setup: adding the i386 architecture"
  $SUDO dpkg --add-architecture i386
  $SUDO apt-get update -qq
fi

PACKAGES=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  cmake ninja-build googletest
  wine wine64 wine32:i386 xvfb xauth imagemagick
  liblnk-utils fonts-noto-cjk locales zip unzip
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes its ANSI code page from the locale: ja_JP.UTF-8 gives 932.
# (The list is read whole first: grep -q leaving a pipe early would fail
# the pipeline under pipefail and regenerate the locale every time.)
locales=$(locale -a 2>/dev/null || true)
if ! grep -qi '^ja_JP\.utf-\?8$' <<<"$locales"; then
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

for preset in x86 x64; do
  [ -f "build/$preset/build.ninja" ] || cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
