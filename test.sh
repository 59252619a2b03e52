#!/usr/bin/env bash
# Builds what is needed and runs every test of both builds.
#
# Where this machine runs no 32-bit code (tests/road32.sh; SORTLIB_EMULATE=1
# asks for this road on any machine), the Linux build's test programs run
# under qemu-i386, in parallel shards; the passes that cannot start there
# (AddressSanitizer, wine) are named and counted as skipped.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh

jobs=$(nproc)
road=$(tests/road32.sh)
ninja -C build/linux32 -j "$jobs"
ninja -C build/win32 -j "$jobs"
if [ "$road" = native ]; then
  # The Linux libraries and their tests once more under AddressSanitizer and UBSan.
  cmake -S . -B build/sanitized -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORTLIB_SANITIZE=ON >/dev/null
  ninja -C build/sanitized -j "$jobs" library_tests
  emulator=()
else
  if [ "${SORTLIB_EMULATE:-0}" = 1 ]; then why="SORTLIB_EMULATE=1"; else why="this machine runs no 32-bit code natively"; fi
  echo "$why: the Linux build's tests run under qemu-i386"
  emulator=(qemu-i386)
fi

logs="$PWD/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
failed_runs=0
skipped_runs=0
run() {  # run <log name> <command...>
  local name=$1
  shift
  echo "== $name"
  if "$@" 2>&1 | tee "$logs/$name.log"; then echo "-- ok: $name"; else echo "-- FAILED: $name"; failed_runs=$((failed_runs + 1)); fi
}
skip() {  # skip <pass> <reason>
  echo "-- skipped: $1: $2"
  skipped_runs=$((skipped_runs + 1))
}
# run32 <log name> <program> <arguments...>: a 32-bit Linux program, itself
# or under the emulator; emulated GoogleTest programs run as one shard per
# core, each with its own log.
run32() {
  local name=$1
  shift
  if [ ${#emulator[@]} -eq 0 ]; then
    run "$name" "$@"
    return
  fi
  local shards=$jobs pids=() k
  echo "== $name (qemu-i386, $shards shards)"
  for ((k = 0; k < shards; ++k)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$k "${emulator[@]}" "$@" >"$logs/$name.shard$k.log" 2>&1 &
    pids+=($!)
  done
  local bad=0
  for ((k = 0; k < shards; ++k)); do
    wait "${pids[$k]}" || bad=1
    cat "$logs/$name.shard$k.log"
  done
  if [ "$bad" = 0 ]; then echo "-- ok: $name"; else echo "-- FAILED: $name"; failed_runs=$((failed_runs + 1)); fi
}

# The deliverables import nothing and export exactly their table rows.
run exports tests/check_exports.sh build/win32/libraries build/linux32/libraries
# The README's code is the examples' code.
run readme-examples tests/check_readme_examples.sh

# Linux build: kernel units and the libraries through the loader.
if [ -x build/linux32/tests/kernel_tests ]; then run32 kernel-linux32 build/linux32/tests/kernel_tests --gtest_brief=1; fi
run32 libraries-linux32 build/linux32/libraries/library_tests --gtest_brief=1
run32 fuzz-linux32 build/linux32/libraries/fuzz_tests --gtest_brief=1
if [ "$road" = native ]; then
  export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  run libraries-linux32-sanitized build/sanitized/libraries/library_tests --gtest_brief=1
else
  skip libraries-linux32-sanitized "AddressSanitizer cannot start under qemu-i386"
fi

# The README's examples: programs that load a library by name and check their results.
run example-sort_one_array-linux32 ${emulator[@]+"${emulator[@]}"} build/linux32/libraries/sort_one_array
run example-group_round_trip-linux32 ${emulator[@]+"${emulator[@]}"} build/linux32/libraries/group_round_trip

# Windows build: the same library tests in one wine process.
if [ "$road" = native ]; then
  # The wine prefix lives outside the tree: its system DLLs are not ours.
  export WINEPREFIX="${XDG_CACHE_HOME:-$HOME/.cache}/sortlib-wine32" WINEARCH=win32 WINEDEBUG=-all
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Start the prefix and its server first, detached from the logs' pipes: a
  # server started inside a `run` pipeline would hold it open after the test.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  pushd build/win32/libraries >/dev/null
  run libraries-win32 wine library_tests.exe --gtest_brief=1
  run fuzz-win32 wine fuzz_tests.exe --gtest_brief=1
  # The README's examples.
  run example-sort_one_array-win32 wine sort_one_array.exe
  run example-group_round_trip-win32 wine group_round_trip.exe
  popd >/dev/null
else
  for pass in libraries-win32 fuzz-win32 example-sort_one_array-win32 example-group_round_trip-win32; do
    skip "$pass" "32-bit wine cannot start on a machine that runs no 32-bit code"
  done
fi

passed=0
failed=0
for log in "$logs"/*.log; do
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
done
echo "tests: $passed passed, $((failed + failed_runs)) failed, $skipped_runs skipped"
[ "$failed_runs" -eq 0 ] && [ "$failed" -eq 0 ]
