#!/bin/sh
# Runs every threaded test program (bin/*_thread_tests) RUNS times, JOBS
# programs side by side, so that a race or a deadline that a loaded machine
# breaks shows up as a failed run (a run that has not ended after 300 s has
# failed too); each failure's output is kept under <build>/stress/. Prints the runs of each program and the total.
#   tools/stress_threads.sh build/default [RUNS] [JOBS] [gtest filter]
set -eu
bin=$(cd "$1/bin" && pwd)
runs=${2:-300}
jobs=${3:-6}
filter=${4:-*}
out=$(cd "$1" && pwd)/stress
rm -rf "$out"
mkdir -p "$out"
programs=$(ls "$bin"/*_thread_tests 2>/dev/null || true)
[ -n "$programs" ] || { echo "stress: no threaded test programs in $bin"; exit 1; }

# One line per run: program and run number; xargs keeps JOBS of them going.
export STRESS_BIN="$bin" STRESS_OUT="$out" STRESS_FILTER="$filter"
for p in $programs; do
  i=1
  while [ "$i" -le "$runs" ]; do
    echo "$(basename "$p") $i"
    i=$((i + 1))
  done
done | xargs -P "$jobs" -n 2 sh -c '
  cd "$STRESS_BIN" || exit 1
  start=$(date +%s%N)
  if timeout 300 ./"$1" --gtest_filter="$STRESS_FILTER" --gtest_brief=1 > "$STRESS_OUT/$1.$2.log" 2>&1; then
    rm -f "$STRESS_OUT/$1.$2.log"
    echo "pass $1 $(( ($(date +%s%N) - start) / 1000000 ))"
  else
    echo "FAIL $1 $(( ($(date +%s%N) - start) / 1000000 ))"
  fi
' sh > "$out/results.txt"

passed=$(grep -c '^pass' "$out/results.txt" || true)
failed=$(grep -c '^FAIL' "$out/results.txt" || true)
for p in $programs; do
  n=$(basename "$p")
  awk -v n="$n" '$2 == n { c++; if ($1 == "FAIL") f++; t = $3; if (t > m) m = t; s += t }
    END { printf "stress: %-44s %4d runs, %d failed, longest %d ms, mean %d ms\n", n, c, f, m, c ? s / c : 0 }' \
    "$out/results.txt"
done
echo "stress: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
