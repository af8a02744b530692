#!/usr/bin/env bash
# Makes the Debian package of a build folder as scripts/package.sh does and
# checks it: its control fields and, unpacked, the same tree as an install;
# for a hardened build also lintian, whose errors and warnings fail the test
# (the package's lintian overrides explain any it keeps).
# package_test.sh BUILD_DIR APP_ID WITH_CLI VERSION HARDENED.
set -euo pipefail
build=$1 id=$2 with_cli=$3 version=$4 hardened=$5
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
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer without a contact address: $(field Maintainer)"
[[ "$(field Homepage)" =~ ^https?:// ]] || fail "Homepage: $(field Homepage)"
depends=$(field Depends)
# The package names of Depends, one a line, without their versions.
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for needed in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libc6 fonts-ipafont-gothic qt6-translations-l10n; do
  grep -qxF "$needed" <<<"$names" || fail "Depends lacks $needed: $depends"
done
# The synopsis once, then the long description, each of its lines indented by
# one space (two would show it verbatim).
description=$(field Description)
synopsis=$(head -n1 <<<"$description")
[ "$(grep -cF "$synopsis" <<<"$description")" = 1 ] || fail "the synopsis shows more than once: $description"
tail -n +2 <<<"$description" | grep -v '^ [^ ]' && fail "description lines not indented by exactly one space"

# Every file of the listing lies under /usr; unpacked, it is the installed tree.
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$' && fail "files outside /usr"
dpkg-deb -x "$deb" "$out/root"
bash "$(dirname "$0")/check_installed.sh" "$out/root/usr" "$id" "$with_cli" "$version"

if [ "$hardened" = ON ]; then
  report=$(lintian --no-cfg --display-info --pedantic --fail-on error,warning "$deb" 2>&1) && status=0 || status=$?
  grep -v 'running with root privileges' <<<"$report" || true
  ((status == 0)) || fail "lintian reports errors or warnings"
  echo "lintian: no errors or warnings"
fi
echo "package OK: $(basename "$deb"), Depends: $depends"
