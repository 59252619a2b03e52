#!/usr/bin/env bash
# Every built deliverable imports nothing (Windows) and exports exactly the
# entry points of its row in libraries/deliverables.txt.
set -uo pipefail
win_dir=$1
linux_dir=$2
table="$(dirname "$0")/../libraries/deliverables.txt"
bad=0
checked=0
while read -r name family key key2 dir exports; do
  case "$name" in ''|'#'*) continue ;; esac
  expected=$(echo "$exports" | tr ',' '\n' | sed "s/@/$name/" | sort)
  dll="$win_dir/$name.dll"
  so="$linux_dir/$name.so"
  [ -f "$dll" ] || [ -f "$so" ] || continue
  if [ -f "$dll" ]; then
    dump=$(i686-w64-mingw32-objdump -p "$dll")
    if grep -q 'DLL Name:' <<<"$dump"; then
      echo "$name.dll imports: $(echo "$dump" | grep 'DLL Name:' | tr -s ' ' | tr '\n' ' ')"; bad=1
    fi
    got=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s+\[' | awk '{print $NF}' | sort)
    if [ "$got" != "$expected" ]; then echo "$name.dll exports [$got], expected [$expected]"; bad=1; fi
    entry=$(echo "$dump" | awk '/AddressOfEntryPoint/ {print $2}')
    if [ "$entry" = "00000000" ]; then echo "$name.dll has no entry point"; bad=1; fi
    if ! grep -q 'Base Relocation Directory' <<<"$dump"; then echo "$name.dll has no base relocations"; bad=1; fi
  else
    echo "$name.dll was not built"; bad=1
  fi
  if [ -f "$so" ]; then
    got=$(nm -D --defined-only "$so" | awk '$2 == "T" {print $3}' | grep -vE '^(_init|_fini)$' | sort)
    if [ "$got" != "$expected" ]; then echo "$name.so exports [$got], expected [$expected]"; bad=1; fi
  else
    echo "$name.so was not built"; bad=1
  fi
  checked=$((checked + 1))
done < "$table"
echo "checked the imports and exports of $checked deliverables"
exit $bad
