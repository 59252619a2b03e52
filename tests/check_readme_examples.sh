#!/usr/bin/env bash
# Every C block of README.md stands, line for line, in one of the example
# programs under tests/examples/, which the build compiles and test.sh runs:
# the code a reader copies is code that works.
set -uo pipefail
cd "$(dirname "$0")/.."
examples=()
for f in tests/examples/*.c; do examples+=("$(cat "$f")"); done
bad=0
blocks=0
block=""
inside=0
while IFS= read -r line; do
  if [ "$inside" = 0 ]; then
    [ "$line" = '```c' ] && inside=1 && block=""
    continue
  fi
  if [ "$line" = '```' ]; then
    inside=0
    blocks=$((blocks + 1))
    found=0
    for text in "${examples[@]}"; do
      if [[ "$text" == *"${block%$'\n'}"* ]]; then found=1; break; fi
    done
    if [ "$found" = 0 ]; then
      echo "README.md: C block $blocks is not in any of tests/examples/*.c:"
      printf '%s' "$block" | head -n 5
      bad=1
    fi
    continue
  fi
  block+="$line"$'\n'
done <README.md
echo "README.md: $blocks C blocks checked against tests/examples/"
[ "$blocks" -gt 0 ] && [ "$bad" = 0 ]
