#!/bin/sh
# Runs every test program that exercises threads under helgrind; any error fails.
set -e
bin=$(cd "$1/bin" && pwd)
found=0
for t in "$bin"/*_thread_tests; do
  [ -x "$t" ] || continue
  found=1
  echo "helgrind: $(basename "$t")"
  (cd "$bin" && valgrind --tool=helgrind --error-exitcode=3 -q "$t" --gtest_brief=1)
done
[ $found -eq 1 ] || echo "helgrind: no threaded test programs yet"
