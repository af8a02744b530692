#!/usr/bin/env bash
# Builds the application and makes its Debian package, tessarin_VERSION_ARCH.deb
# in the project folder, then shows the package's fields and files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DTESSARIN_BUILD_TESTS=OFF
rm -rf build/package
cpack --config build/CPackConfig.cmake -B build/package >/dev/null
debs=(build/package/tessarin_*.deb)
mv -f "${debs[0]}" .
deb=$(basename "${debs[0]}")
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"
echo
echo "Made $deb. Install it with:  sudo apt install ./$deb"
