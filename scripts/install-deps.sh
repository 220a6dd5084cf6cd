#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the plug-in need.
# Safe to run again: it only installs what is missing (one apt-get update at most).
set -euo pipefail

packages=(
	cmake g++ make pkg-config
	clang libclang-rt-14-dev
	libobs-dev obs-studio
	qtbase5-dev qt6-base-dev
	libbenchmark-dev
	libavformat-dev libavcodec-dev libavutil-dev  # clip files: stream copy with FFmpeg's libraries
	xvfb x11-utils xdotool imagemagick ffmpeg melt
	nginx-light libnginx-mod-rtmp
	python3 python3-websockets iproute2 util-linux
	fonts-noto-cjk  # the panel in Japanese, Korean and Chinese: in the screenshots and the tests that measure its words
	dpkg-dev lintian  # the .deb: dpkg-shlibdeps computes its dependencies, lintian checks it
	debootstrap  # the Debian 13 and unstable roots (scripts/root.sh)
)
# LibreOffice Calc opens the CSV exports in the tests; the headless build,
# unless the desktop one (which would conflict with it) is there already.
if ! dpkg-query -W -f='${Status}' libreoffice-calc 2>/dev/null | grep -q "install ok installed"; then
	packages+=(libreoffice-calc-nogui)
fi

missing=()
for p in "${packages[@]}"; do
	if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
		missing+=("$p")
	fi
done

if [ ${#missing[@]} -eq 0 ]; then
	echo "install-deps: all packages present"
	exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
	SUDO="sudo"
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
