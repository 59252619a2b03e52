#!/usr/bin/env bash
# Prints how this machine runs the 32-bit x86 programs of the Linux build:
# "native" when it runs them itself, "emulated" when it does not (a 64-bit
# kernel with IA-32 emulation off answers "Exec format error"), so they run
# under qemu-i386.  SORTLIB_EMULATE=1 asks for the emulated road anyway.
# Needs gcc with 32-bit support (gcc-multilib).
set -euo pipefail

if [ "${SORTLIB_EMULATE:-0}" = 1 ]; then
  echo emulated
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'int main(void) { return 0; }\n' >"$probe/probe.c"
if ! gcc -m32 -o "$probe/probe" "$probe/probe.c" 2>"$probe/errors"; then
  echo "road32.sh: gcc -m32 cannot build a 32-bit program:" >&2
  cat "$probe/errors" >&2
  exit 1
fi
if "$probe/probe" 2>/dev/null; then echo native; else echo emulated; fi
