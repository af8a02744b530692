#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks (Release) and runs them:
# Tessarin's engine side by side with GMP and OpenSSL. Extra arguments go to
# the benchmark program, e.g. --benchmark_filter='2048'. The dialog logic is
# built too: one row times a file handler.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSARIN_BUILD_BENCH=ON \
  -DTESSARIN_BUILD_TESTS=OFF -DTESSARIN_BUILD_APP=ON >/dev/null
cmake --build build-bench --target tessarin_bench
exec build-bench/bench/tessarin_bench "$@"
