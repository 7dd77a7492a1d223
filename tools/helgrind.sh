#!/bin/sh
# Runs every test program that exercises threads under helgrind; any error fails.
set -e
dir=$1
found=0
for t in "$dir"/bin/*_thread_tests; do
  [ -x "$t" ] || continue
  found=1
  echo "helgrind: $t"
  (cd "$dir/bin" && valgrind --tool=helgrind --error-exitcode=3 -q "$t" --gtest_brief=1)
done
[ $found -eq 1 ] || echo "helgrind: no threaded test programs yet"
