#!/usr/bin/env bash
# Builds what is needed and runs every test of both builds.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh

jobs=$(nproc)
ninja -C build/linux32 -j "$jobs"
ninja -C build/win32 -j "$jobs"
# The Linux libraries and their tests once more under AddressSanitizer and UBSan.
cmake -S . -B build/sanitized -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORTLIB_SANITIZE=ON >/dev/null
ninja -C build/sanitized -j "$jobs" library_tests

logs="$PWD/build/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
failed_runs=0
run() {  # run <log name> <command...>
  local name=$1
  shift
  echo "== $name"
  if "$@" 2>&1 | tee "$logs/$name.log"; then echo "-- ok: $name"; else echo "-- FAILED: $name"; failed_runs=$((failed_runs + 1)); fi
}

# The deliverables import nothing and export exactly their table rows.
run exports tests/check_exports.sh build/win32/libraries build/linux32/libraries

# Linux build: kernel units and the libraries through the loader.
if [ -x build/linux32/tests/kernel_tests ]; then run kernel-linux32 build/linux32/tests/kernel_tests --gtest_brief=1; fi
run libraries-linux32 build/linux32/libraries/library_tests --gtest_brief=1
run fuzz-linux32 build/linux32/libraries/fuzz_tests --gtest_brief=1
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
run libraries-linux32-sanitized build/sanitized/libraries/library_tests --gtest_brief=1

# The README's examples: programs that load a library by name and check their results.
run example-sort_one_array-linux32 build/linux32/libraries/sort_one_array
run example-group_round_trip-linux32 build/linux32/libraries/group_round_trip

# Windows build: the same library tests in one wine process.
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

passed=0
failed=0
for log in "$logs"/*.log; do
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -1)
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
done
echo "tests: $passed passed, $((failed + failed_runs)) failed"
[ "$failed_runs" -eq 0 ] && [ "$failed" -eq 0 ]
