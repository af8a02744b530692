#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The window needs a display; say so before spending minutes on a build.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run this in a desktop session, over 'ssh -X', or on a virtual X server:" >&2
  echo "  xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DTESSARIN_BUILD_TESTS=OFF
exec build/app/qt/tessarin
