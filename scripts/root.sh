#!/usr/bin/env bash
# A Debian root per release (trixie: OBS 30.2, Qt 6.8, FFmpeg 7.1; sid: OBS 32,
# Qt 6.11, FFmpeg 9) in which the plug-in is built, tested and packaged.
#
#   scripts/root.sh make RELEASE           make the root, or reuse a complete one
#   scripts/root.sh run RELEASE CMD...     run CMD inside it (private mounts)
#   scripts/root.sh run-offline RELEASE CMD...
#                                          the same in a private network (lo only):
#                                          for everything that starts OBS
#
# Roots are kept in $TALLYHOOK_ROOTS (default /var/cache/tallyhook/roots), one
# folder per release. A root counts as complete when its stamp file, written
# last, names the same package list as this script; otherwise it is made anew.
# The repository is bound inside the root at its own path, so build folders,
# ctest and the tests' paths are the same inside and out. Needs root.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${TALLYHOOK_ROOTS:-/var/cache/tallyhook/roots}"

# What building, the unit tests, the end-to-end tests and the package check
# need inside a root.
packages=(
	cmake g++ make pkg-config
	obs-studio libobs-dev
	qt6-base-dev
	libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
	xvfb x11-utils xdotool imagemagick ffmpeg melt libreoffice-calc-nogui
	nginx-light libnginx-mod-rtmp
	python3 python3-websockets iproute2 util-linux procps
	dpkg-dev lintian fakeroot file
	fonts-dejavu-core locales
)

usage() {
	sed -n '4,9p' "${BASH_SOURCE[0]}" >&2
	exit 2
}

stamp_text() {
	echo "release=$1"
	echo "packages=${packages[*]}"
}

# apt inside a root: unstable's Release file may be past its Valid-Until date
# in the registry's copy.
apt_options=(-o Acquire::Check-Valid-Until=false -o APT::Install-Recommends=false -o Dpkg::Use-Pty=0)

# enter ROOTFS NET CMD...: CMD in ROOTFS, in a mount namespace of its own (and
# a network namespace with only lo when NET is "offline").
enter() {
	local rootfs="$1" net="$2"
	shift 2
	local unshare_args=(--mount --propagation private)
	[ "$net" = offline ] && unshare_args+=(--net)
	unshare "${unshare_args[@]}" /bin/bash -s -- "$rootfs" "$net" "$repo" "$@" <<'EOF'
set -e
rootfs="$1" net="$2" repo="$3"
shift 3
# The root a mount point of its own, so that unshare --mount works inside it
# (the tests' read-only and full-disk cases).
mount --bind "$rootfs" "$rootfs"
mount -t proc proc "$rootfs/proc"
mount --rbind /dev "$rootfs/dev"
mount --make-rslave "$rootfs/dev"
mount --rbind /sys "$rootfs/sys"
mount --make-rslave "$rootfs/sys"
mount -t tmpfs -o mode=1777 tmpfs "$rootfs/tmp"
mount -t tmpfs tmpfs "$rootfs/run"
mkdir -p "$rootfs$repo"
mount --rbind "$repo" "$rootfs$repo"
[ -f /etc/resolv.conf ] && mount --bind /etc/resolv.conf "$rootfs/etc/resolv.conf" 2>/dev/null || true
[ "$net" = offline ] && ip link set lo up
exec chroot "$rootfs" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
	LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" DEBIAN_FRONTEND=noninteractive \
	TALLYHOOK_ROOT_RELEASE="$(cat "$rootfs/etc/tallyhook-release")" /bin/bash -c 'cd "$0" 2>/dev/null || cd /; exec "$@"' "$PWD" "$@"
EOF
}

make_root() {
	local release="$1"
	local rootfs="$cache/$release"
	local stamp="$rootfs/.tallyhook-complete"
	if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(stamp_text "$release")" ]; then
		echo "root $release: complete, reused ($rootfs)"
		return 0
	fi
	local started=$SECONDS
	if [ -d "$rootfs" ] && ! [ -f "$rootfs/.tallyhook-base" ]; then
		echo "root $release: incomplete, made anew"
		rm -rf --one-file-system "$rootfs"
	fi
	mkdir -p "$cache"
	if ! [ -f "$rootfs/.tallyhook-base" ]; then
		rm -rf --one-file-system "$rootfs"
		echo "root $release: debootstrap --variant=minbase"
		# No mirror of our own: debootstrap's default.
		debootstrap --variant=minbase "$release" "$rootfs" >"$cache/$release.debootstrap.log" 2>&1 || {
			tail -n 20 "$cache/$release.debootstrap.log"
			echo "root $release: debootstrap failed"
			return 1
		}
		echo "$release" >"$rootfs/etc/tallyhook-release"
		touch "$rootfs/.tallyhook-base"
		echo "root $release: base in $((SECONDS - started)) s"
	fi
	local base_done=$SECONDS
	# A policy that keeps services from starting inside the root.
	printf '#!/bin/sh\nexit 101\n' >"$rootfs/usr/sbin/policy-rc.d"
	chmod 755 "$rootfs/usr/sbin/policy-rc.d"
	local log="$cache/$release.apt.log"
	if ! {
		enter "$rootfs" online apt-get "${apt_options[@]}" -q update &&
			enter "$rootfs" online apt-get "${apt_options[@]}" -q -y install "${packages[@]}" &&
			enter "$rootfs" online apt-get clean
	} >"$log" 2>&1; then
		tail -n 20 "$log"
		echo "root $release: apt failed (whole log in $log)"
		return 1
	fi
	stamp_text "$release" >"$stamp"
	echo "root $release: packages in $((SECONDS - base_done)) s, made in $((SECONDS - started)) s"
}

[ $# -ge 2 ] || usage
command="$1" release="$2"
shift 2
case "$release" in
trixie | sid) ;;
*)
	echo "root.sh: unknown release '$release' (trixie or sid)" >&2
	exit 2
	;;
esac
case "$command" in
make) make_root "$release" ;;
run | run-offline)
	[ $# -ge 1 ] || usage
	[ -f "$cache/$release/.tallyhook-complete" ] || {
		echo "root.sh: root $release is not made (scripts/root.sh make $release)" >&2
		exit 1
	}
	net=online
	[ "$command" = run-offline ] && net=offline
	enter "$cache/$release" "$net" "$@"
	;;
*) usage ;;
esac
