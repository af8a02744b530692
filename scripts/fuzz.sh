#!/usr/bin/env bash
# Builds one fuzz target of tests/fuzz with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it for SECONDS seconds:
#   bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is a file name of tests/fuzz without .cpp (hex_text, arithmetic,
# blocks, key_file). The run starts from the seed corpus in
# tests/fuzz/corpus/TARGET and adds what it learns to build-fuzz/corpus/TARGET;
# an input that fails is written to build-fuzz/findings/TARGET/. Copy such an
# input into tests/fuzz/corpus/TARGET once it is mended: the test build replays
# that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
build=${TESSARIN_FUZZ_BUILD:-build-fuzz}

bash scripts/install-deps.sh clang libclang-rt-14-dev
mkdir -p "$build"
(
  # Runs of different targets may start together: one build at a time.
  flock 9
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSARIN_FUZZ=ON >/dev/null
  cmake --build "$build" --target "fuzz_$target"
) 9>"$build/.build-lock"

mkdir -p "$build/corpus/$target" "$build/findings/$target"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
exec "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$build/findings/$target/" "$@" "$build/corpus/$target" "tests/fuzz/corpus/$target"
