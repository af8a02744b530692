#!/usr/bin/env bash
# Installs a build folder with `cmake --install` into a temporary DESTDIR and
# checks the tree: install_test.sh BUILD_DIR APP_ID WITH_CLI VERSION.
set -euo pipefail
build=$1
shift
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null
bash "$(dirname "$0")/check_installed.sh" "$dest/usr" "$@"
