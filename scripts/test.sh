#!/usr/bin/env bash
# Installs what is missing, builds every test and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIN_BUILD_TESTS=ON
ctest --test-dir build-tests --output-on-failure -j "$(nproc)"
