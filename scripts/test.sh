#!/usr/bin/env bash
# Installs what is missing, builds every test and runs them all twice: in an
# optimised build, then in a build with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer, where any report fails the run. Warnings are
# errors in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

bash scripts/build.sh build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIN_BUILD_TESTS=ON -DTESSARIN_WERROR=ON
ctest --test-dir build-tests --output-on-failure -j "$jobs"

bash scripts/build.sh build-tests-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSARIN_BUILD_TESTS=ON \
  -DTESSARIN_SANITIZE=ON -DTESSARIN_WERROR=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-tests-sanitize --output-on-failure -j "$jobs"
