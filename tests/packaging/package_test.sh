#!/usr/bin/env bash
# Makes the Debian package of a build folder as scripts/package.sh does and
# checks it: its control fields (name, version, dependencies) and, unpacked,
# the same tree as an install. package_test.sh BUILD_DIR APP_ID WITH_CLI VERSION.
set -euo pipefail
build=$1 id=$2 with_cli=$3 version=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
debs=("$out"/tessarin_"$version"_*.deb)
[ -f "${debs[0]}" ] || fail "no tessarin_${version}_*.deb made"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tessarin ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version)"
depends=$(field Depends)
# The package names of Depends, one a line, without their versions.
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libc6 fonts-ipafont-gothic qt6-translations-l10n; do
  grep -qxF "$needed" <<<"$names" || fail "Depends lacks $needed: $depends"
done

# Every file of the listing lies under /usr; unpacked, it is the installed tree.
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$' && fail "files outside /usr"
dpkg-deb -x "$deb" "$out/root"
bash "$(dirname "$0")/check_installed.sh" "$out/root/usr" "$id" "$with_cli"
echo "package OK: $(basename "$deb"), Depends: $depends"
