#!/usr/bin/env bash
# Builds the application, runs its window on a virtual X server (Xvfb) and
# saves a picture of the window to docs/screenshot.png (or the path given).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}

if [ -z "${TESSARIN_IN_XVFB:-}" ]; then
  bash scripts/install-deps.sh imagemagick x11-utils
  bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DTESSARIN_BUILD_TESTS=OFF
  exec env TESSARIN_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$out"
fi

# Inside the virtual server: start the window in an empty folder, wait until it
# is mapped (its title is "Orvanel"), grab it and close it again.
workdir=$(mktemp -d)
(cd "$workdir" && exec "$OLDPWD/build/app/qt/tessarin") &
app=$!
trap 'kill "$app" 2>/dev/null || true; rm -rf "$workdir"' EXIT
for _ in $(seq 100); do
  sleep 0.2
  # xwininfo only looks; import would wait for a click when no window matched.
  id=$(xwininfo -name Orvanel 2>/dev/null | awk '/Window id:/ {print $4}' || true)
  if [ -n "$id" ]; then
    sleep 1  # the first paint
    import -window "$id" "$out"
    echo "Saved $out"
    exit 0
  fi
done
echo "The window did not appear." >&2
exit 1
