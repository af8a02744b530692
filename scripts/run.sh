#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it:
#   run.sh             on the current display
#   run.sh --virtual   on a virtual X server of its own (Xvfb, installed with
#                      the rest), for a machine without a display
set -euo pipefail
cd "$(dirname "$0")/.."
virtual=false
case "${1:-}" in
  --virtual) virtual=true ;;
  "") ;;
  *) echo "usage: bash scripts/run.sh [--virtual]" >&2; exit 2 ;;
esac
# The window needs a display; say so before spending minutes on a build.
if ! $virtual && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
  echo "Run this in a desktop session, over 'ssh -X', or on a virtual X server:" >&2
  echo "  bash scripts/run.sh --virtual" >&2
  exit 1
fi
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DTESSARIN_BUILD_TESTS=OFF
if $virtual; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/app/qt/tessarin
fi
exec build/app/qt/tessarin
