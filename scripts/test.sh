#!/usr/bin/env bash
# Installs what is missing, builds every test and runs them all twice: in an
# optimised build, then in a build with AddressSanitizer (leak checking on) and
# UndefinedBehaviorSanitizer, where any report fails the run. Then builds the
# engine alone with the portable Montgomery kernel only, as CPUs other than
# x86-64 get it, and runs the engine's tests there. Warnings are errors in
# every build. Last, every fuzz target runs for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# Line tables are all that test failures and sanitizer reports need (file,
# line and inlined calls), and the machine code is the same as with -g.
optimised=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
           -DTESSARIN_BUILD_TESTS=ON -DTESSARIN_WERROR=ON)

bash scripts/build.sh build-tests "${optimised[@]}"
ctest --test-dir build-tests --output-on-failure -j "$jobs"

bash scripts/build.sh build-tests-sanitize "${optimised[@]}" -DTESSARIN_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-tests-sanitize --output-on-failure -j "$jobs"

cmake -S . -B build-portable -G Ninja "${optimised[@]}" -DTESSARIN_PORTABLE_ONLY=ON \
      -DTESSARIN_BUILD_APP=OFF -DTESSARIN_BUILD_CLI=OFF >/dev/null
cmake --build build-portable --parallel "$jobs" --target rsa_tests
ctest --test-dir build-portable --output-on-failure -j "$jobs" -R '^rsa\.'

# A minute of libFuzzer on every fuzz target (clang, both sanitizers), as many
# at a time as there are cores; a finding fails the run and its input is in
# build-fuzz/findings/TARGET/. TESSARIN_FUZZ_SECONDS sets another length.
fuzz_seconds=${TESSARIN_FUZZ_SECONDS:-60}
mkdir -p build-fuzz
fuzz_one() {
  if ! bash scripts/fuzz.sh "$1" "$2" >"build-fuzz/$1.log" 2>&1; then
    tail -n 40 "build-fuzz/$1.log" >&2
    echo "fuzzing $1 failed (build-fuzz/$1.log)" >&2
    return 1
  fi
  grep -E '^Done [0-9]+ runs' "build-fuzz/$1.log" | sed "s/^/fuzz $1: /"
}
export -f fuzz_one
ls tests/fuzz/*.cpp | xargs -n1 basename -s .cpp | grep -vx replay_main |
  xargs -P "$jobs" -I{} bash -c 'fuzz_one "$@"' _ {} "$fuzz_seconds"
