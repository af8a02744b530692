#!/usr/bin/env bash
# Checks an installed tree: check_installed.sh ROOT APP_ID WITH_CLI VERSION,
# where ROOT is what the prefix /usr became (a DESTDIR's usr, or an unpacked
# package's), and TESSARIN_SCREENSHOT_URL the build's setting. Exactly the
# expected files are there; the programs are executable, the icons have their
# sizes, the manual pages and the changelog read, the copyright file is
# Debian's machine-readable one, the desktop entry and the AppStream metainfo
# pass their validators, and the file types of the desktop entry are known by
# name or by content.
set -euo pipefail
root=$1 id=$2 with_cli=$3 version=$4
screenshot_url=${TESSARIN_SCREENSHOT_URL:-}

fail() { echo "FAIL: $*" >&2; exit 1; }

sizes=(16 24 32 48 64 128 256)
expected=(
  bin/tessarin
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/mime/packages/$id.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/tessarin.1.gz
  share/doc/tessarin/copyright
  share/doc/tessarin/changelog.gz
)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
if [ "$with_cli" = 1 ]; then expected+=(bin/tessarin-cli share/man/man1/tessarin-cli.1.gz); fi

diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$root" && find . -type f -printf '%P\n' | sort) ||
  fail "the installed files differ from the expected ones (< expected, > installed)"

for program in "$root"/bin/*; do [ -x "$program" ] || fail "$program is not executable"; done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in "${sizes[@]}"; do
  read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$root/share/icons/hicolor/${size}x$size/apps/$id.png")
  [ "$width $height" = "$size $size" ] || fail "the ${size}x$size icon is ${width}x$height"
done

for page in "$root"/share/man/man1/*.gz; do
  name=$(basename "$page" .1.gz)
  zcat "$page" | grep -q "^\.TH ${name^^} 1" || fail "$page is not the manual page of $name"
done

doc=$root/share/doc/tessarin
changed=$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changed" = "$version" ] || fail "the changelog's latest version is $changed, not $version"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" &&
  grep -qx 'License: MIT' "$doc/copyright" || fail "$doc/copyright is not a machine-readable MIT copyright file"

desktop=$root/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
grep -qx 'Exec=tessarin %F' "$desktop" || fail "the desktop entry does not start tessarin with the files"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -qx 'StartupWMClass=Tessarin' "$desktop" || fail "the desktop entry does not name the window's class"
grep -qx 'Categories=Utility;Security;' "$desktop" || fail "the desktop entry's categories"
grep -q '^Name\[ja\]=' "$desktop" && grep -q '^Comment\[ja\]=' "$desktop" ||
  fail "the desktop entry has no Japanese name or comment"

# The desktop entry's types are those the shared-mime-info file defines, and a
# database built from it tells them by name (*.enc) or by the first bytes (age).
mime=$root/share/mime/packages/$id.xml
defined=$(grep -o '<mime-type type="[^"]*"' "$mime" | cut -d'"' -f2 | sort)
offered=$(grep '^MimeType=' "$desktop" | cut -d= -f2 | tr ';' '\n' | sed '/^$/d' | sort)
[ "$defined" = "$offered" ] || fail "the desktop entry offers [$offered], the file types are [$defined]"
types=$(mktemp -d)
trap 'rm -rf "$types"' EXIT
mkdir -p "$types/mime/packages" "$types/files"
cp "$mime" "$types/mime/packages/"
XDG_DATA_DIRS=$types update-mime-database "$types/mime" || fail "update-mime-database refused $mime"
printf '\x01\x02' >"$types/files/letter.enc"
printf 'age-encryption.org/v1\n-> X25519 c2FsdA\n' >"$types/files/sealed"
printf -- '-----BEGIN AGE ENCRYPTED FILE-----\nYWdlLWVuY3J5cHRpb24ub3JnL3YxCg==\n' >"$types/files/armored"
printf 'age-encryption.org/v2\n' >"$types/files/other"
while read -r file type; do
  found=$(XDG_DATA_HOME=$types XDG_DATA_DIRS=$types:/usr/share gio info -a standard::content-type "$types/files/$file" |
          sed -n 's/^ *standard::content-type: //p')
  [ "$found" = "$type" ] || fail "$file is $found, not $type"
done <<'CASES'
letter.enc application/x-tessarin-encrypted
sealed application/x-age-encryption
armored application/x-age-encryption
other text/plain
CASES

metainfo=$root/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo" >&2 || true
  fail "appstreamcli refused $metainfo"
}
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch the desktop entry"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo names no project licence"
grep -q '<developer_name>.' "$metainfo" || fail "the metainfo names no developer"
grep -q '<url type="homepage">http' "$metainfo" || fail "the metainfo names no home page"
if [ -n "$screenshot_url" ]; then
  grep -qF "<image>$screenshot_url</image>" "$metainfo" || fail "the metainfo does not show $screenshot_url"
else
  grep -q '<screenshot' "$metainfo" && fail "the metainfo names a screenshot though TESSARIN_SCREENSHOT_URL is empty"
fi
# The addresses it names must be reachable, when this machine reaches the
# network at all.
offline=()
for host in $(grep -oE '(https?)://[^/<"]+' "$metainfo" | sed 's|.*://||' | sort -u); do
  timeout 10 getent hosts "$host" >/dev/null || offline+=("$host")
done
if ((${#offline[@]})); then
  echo "metainfo: network check skipped, offline (${offline[*]} do not resolve)"
else
  appstreamcli validate "$metainfo" || fail "appstreamcli refused $metainfo with the network check"
fi
echo "installed tree OK: ${#expected[@]} files"
