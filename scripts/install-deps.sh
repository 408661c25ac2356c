#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent and quiet; does nothing but a dpkg query when all is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libxcb1-dev
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  libmp3lame-dev libjpeg62-turbo-dev libtiff-dev libmpeg2-4-dev
  libasound2-dev libv4l-dev libxml2-dev libyuv-dev
  libgif-dev libdvdread-dev libisofs-dev
  clang libclang-rt-14-dev
  ffmpeg dvdauthor genisoimage xorriso xvfb x11-apps lsdvd mjpegtools lame xxd dbus-daemon xdotool
  xdg-utils  # the opener the programs hand help, web pages and files to
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root)" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
