#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks (as root) and builds every
# deliverable: dist/win32 (DLLs and the C header) and dist/linux32 (shared objects).
set -euo pipefail
cd "$(dirname "$0")"

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686)
[ -d /usr/lib/gcc/x86_64-linux-gnu/12/32 ] || need+=(g++-multilib gcc-multilib)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/boost/sort/sort.hpp ] || need+=(libboost-dev)
command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine wine32:i386)
# The bench's vqsort peer (32-bit Highway); without it the bench leaves vqsort out.
optional=()
[ -f /usr/lib/i386-linux-gnu/libhwy_contrib.so ] || optional+=(libhwy-dev:i386)
if [ ${#need[@]} -gt 0 ] || [ ${#optional[@]} -gt 0 ]; then
  echo "installing: ${need[*]} ${optional[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then dpkg --add-architecture i386; fi
  apt-get update -q
  if [ ${#need[@]} -gt 0 ]; then DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}"; fi
  if [ ${#optional[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${optional[@]}" || echo "not installed: ${optional[*]}"
  fi
fi

jobs=$(nproc)
cmake -S . -B build/linux32 -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake >/dev/null
ninja -C build/linux32 -j "$jobs" deliverables
ninja -C build/win32 -j "$jobs" deliverables

rm -rf dist
mkdir -p dist/win32 dist/linux32
cp build/win32/libraries/*.dll dist/win32/
cp include/sortlib.h dist/win32/
cp build/linux32/libraries/*.so dist/linux32/
echo "built $(ls dist/win32/*.dll | wc -l) DLLs into dist/win32 and $(ls dist/linux32/*.so | wc -l) shared objects into dist/linux32"
