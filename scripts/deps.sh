#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config
  libsdl2-dev libx11-dev libfreetype-dev libfontconfig-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The 3D device draws through OpenGL made by EGL; Mesa's software renderer where no GPU is.
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  fonts-wqy-microhei fonts-liberation2 fonts-arphic-gkai00mp
  # SDL draws its message boxes (the full-screen question) with the X core fonts.
  xfonts-base
  # The tests of the real host's boxes (their process, the signals, the lock, their place)
  # run the game on an X server of their own; scripts/measure.sh and scripts/display-loss.sh
  # press keys in it and read its pixels.
  xvfb xdotool imagemagick
  # The fuzz targets: clang with libFuzzer and its sanitizers, llvm-symbolizer for the
  # reports; python3 runs the launcher that gives clang's compiles their GBK literals.
  clang libclang-rt-14-dev llvm python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -q
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}"
fi
