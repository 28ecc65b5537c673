#!/usr/bin/env bash
# Opt-in check, not part of ./build.sh test: runs build.sh as a fresh
# Debian 12 would, with Debian's own packages (node and npm, Chromium), in
# a bare root made by debootstrap. Needs root and the network to Debian's
# archive and to the npm registry.
#   web/scripts/debian12-root.sh [STAGE...]     (default: web browser bundler)
#   web/scripts/debian12-root.sh test [STAGE...]   every stage, or those named
#   web/scripts/debian12-root.sh demo              ./build.sh demo
# The root (WVTREEN_DEBIAN_ROOT, /var/tmp/wvtreen-debian12 by default) is
# made once and kept, with what build.sh installed in it; the sources are
# copied into it afresh each run. Remove the directory to start bare again.
set -euo pipefail
cd "$(dirname "$0")/../.."

ROOT=${WVTREEN_DEBIAN_ROOT:-/var/tmp/wvtreen-debian12}
MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
# The build.sh command line: stage names alone are those of `test`.
ARGS=("$@")
case "${ARGS[0]:-}" in
  demo | test) ;;
  "") ARGS=(test web browser bundler) ;;
  *) ARGS=(test "${ARGS[@]}") ;;
esac

case "$(realpath -m "$ROOT")" in
  / | /usr | /var | /tmp | /var/tmp) echo "error: $ROOT is no place for a separate root" >&2; exit 1 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "error: debootstrap and chroot need root" >&2
  exit 1
fi
command -v debootstrap >/dev/null || {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
}

if [ ! -x "$ROOT/usr/bin/apt-get" ]; then
  echo "debootstrap: a minimal Debian 12 in $ROOT"
  debootstrap --variant=minbase bookworm "$ROOT" "$MIRROR"
fi
# The suites a fresh installation reads: updates and security fixes too.
security=${DEBIAN_SECURITY_MIRROR:-http://deb.debian.org/debian-security}
cat >"$ROOT/etc/apt/sources.list" <<SOURCES
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb $security bookworm-security main
SOURCES
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

# What Chromium and the builds need of the kernel's file systems; undone
# on any exit.
mount -t proc proc "$ROOT/proc"
mount -t sysfs sys "$ROOT/sys"
mount --rbind /dev "$ROOT/dev"
mount --make-rslave "$ROOT/dev"
cleanup() {
  umount -R "$ROOT/dev" || true
  umount "$ROOT/sys" "$ROOT/proc" || true
}
trap cleanup EXIT

# The working tree as it stands (committed or not), without build output.
rm -rf "$ROOT/src/wvtreen"
mkdir -p "$ROOT/src/wvtreen"
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -C "$ROOT/src/wvtreen" -xf -

# Extra certificate authorities node is given here (NODE_EXTRA_CA_CERTS,
# for a network whose TLS is re-signed) are given to node in the root too.
extra_ca=()
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$ROOT/etc/extra-ca.pem"
  extra_ca=(NODE_EXTRA_CA_CERTS=/etc/extra-ca.pem)
fi

chroot "$ROOT" /usr/bin/env -i HOME=/root LANG=C.UTF-8 JOBS="${JOBS:-4}" "${extra_ca[@]}" \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  bash -c 'cd /src/wvtreen && ./build.sh "$@" && { ! command -v node >/dev/null ||
    echo "node $(node --version), npm $(npm --version)"; }' _ "${ARGS[@]}"
