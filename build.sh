#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks (as root) and builds every
# deliverable: dist/win32 (DLLs and the C header) and dist/linux32 (shared objects).
set -euo pipefail
cd "$(dirname "$0")"

updated=0
apt_install() {  # apt_install <required|optional> <package...>
  local kind=$1
  shift
  [ $# -gt 0 ] || return 0
  echo "installing: $*"
  if [ "$updated" = 0 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then dpkg --add-architecture i386; fi
    apt-get update -q
    updated=1
  fi
  if [ "$kind" = optional ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@" || echo "not installed: $*"
  else
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$@"
  fi
}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686)
[ -d /usr/lib/gcc/x86_64-linux-gnu/12/32 ] || need+=(g++-multilib gcc-multilib)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/boost/sort/sort.hpp ] || need+=(libboost-dev)
apt_install required "${need[@]}"
# The bench's vqsort peer (32-bit Highway); without it the bench leaves vqsort out.
[ -f /usr/lib/i386-linux-gnu/libhwy_contrib.so ] || apt_install optional libhwy-dev:i386

# The tests run 32-bit programs: the Windows build under 32-bit wine where
# this machine runs 32-bit code, the Linux build under qemu-i386 where it
# does not (wine cannot start there).  qemu-user comes without its binfmt
# registration: the tests call the emulator by name and the machine's own
# settings stay as they were.
road=$(tests/road32.sh)
if [ "$road" = native ]; then
  command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1 || apt_install required wine wine32:i386
else
  command -v qemu-i386 >/dev/null || apt_install required --no-install-recommends qemu-user
fi

jobs=$(nproc)
bench_march=native
[ "$road" = native ] || bench_march=i686  # what qemu-i386 runs
cmake -S . -B build/linux32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORTLIB_BENCH_MARCH=$bench_march >/dev/null
cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake >/dev/null
ninja -C build/linux32 -j "$jobs" deliverables
ninja -C build/win32 -j "$jobs" deliverables

rm -rf dist
mkdir -p dist/win32 dist/linux32
cp build/win32/libraries/*.dll dist/win32/
cp include/sortlib.h dist/win32/
cp build/linux32/libraries/*.so dist/linux32/
echo "built $(ls dist/win32/*.dll | wc -l) DLLs into dist/win32 and $(ls dist/linux32/*.so | wc -l) shared objects into dist/linux32"
