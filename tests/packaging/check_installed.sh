#!/usr/bin/env bash
# Checks an installed tree: check_installed.sh ROOT APP_ID WITH_CLI, where
# ROOT is what the prefix /usr became (a DESTDIR's usr, or an unpacked
# package's). Exactly the expected files are there; the programs are
# executable, the icons have their sizes, the manual pages read, and the
# desktop entry and the AppStream metainfo pass their validators.
set -euo pipefail
root=$1 id=$2 with_cli=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

sizes=(16 24 32 48 64 128 256)
expected=(
  bin/tessarin
  share/applications/$id.desktop
  share/metainfo/$id.metainfo.xml
  share/icons/hicolor/scalable/apps/$id.svg
  share/man/man1/tessarin.1.gz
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

desktop=$root/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused $desktop"
grep -qx 'Exec=tessarin' "$desktop" || fail "the desktop entry does not start tessarin"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
grep -qx 'Categories=Utility;Security;' "$desktop" || fail "the desktop entry's categories"
grep -q '^Name\[ja\]=' "$desktop" && grep -q '^Comment\[ja\]=' "$desktop" ||
  fail "the desktop entry has no Japanese name or comment"

metainfo=$root/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --no-net "$metainfo" >&2 || true
  fail "appstreamcli refused $metainfo"
}
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch the desktop entry"
grep -q '<screenshot type="default">' "$metainfo" || fail "the metainfo names no screenshot"
echo "installed tree OK: ${#expected[@]} files"
