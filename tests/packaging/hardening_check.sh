#!/usr/bin/env bash
# Checks that programs carry the hardening Debian builds with, as
# hardening-check does, from what the linker and compiler left in them:
# hardening_check.sh PROGRAM...
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

for program in "$@"; do
  name=$(basename "$program")
  readelf -hW "$program" | grep -q 'Type: *DYN' || fail "$name is not position-independent"
  readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations (-z relro)"
  readelf -dW "$program" | grep -Eq 'BIND_NOW|FLAGS_1.*NOW' || fail "$name is not bound at start (-z now)"
  imports=$(nm -D --undefined-only "$program")
  grep -q '__stack_chk_fail' <<<"$imports" || fail "$name has no stack protector (-fstack-protector-strong)"
  grep -Eq '__[a-z]+_chk' <<<"$(grep -v __stack_chk_fail <<<"$imports")" ||
    fail "$name calls no fortified libc function (-D_FORTIFY_SOURCE)"
  code=$(objdump -d --no-show-raw-insn "$program")
  grep -q endbr64 <<<"$code" || fail "$name has no branch-target marks (-fcf-protection)"
  # Functions with frames beyond a page touch each page as they grow the stack.
  grep -Eq 'orq? +\$0x0,\(%rsp\)' <<<"$code" ||
    fail "$name probes no large stack frame (-fstack-clash-protection, or no frame over 4 KiB is left)"
  echo "$name: PIE, relro, bindnow, stack protector, fortify, cf-protection, stack-clash probes"
done
