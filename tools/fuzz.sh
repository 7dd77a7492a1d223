#!/bin/sh
# Runs every fuzz target of a fuzz build (cmake --preset fuzz): each for
# SECONDS seconds, or for RUNS inputs when RUNS is set, JOBS targets at a
# time. The corpus each target grows is kept under <build>/corpus/<name>
# (its seeds, fuzz/corpus/<name>, are read but never written); a finding is
# written to <build>/findings/ and fails the run.
#   tools/fuzz.sh build/fuzz [SECONDS] [JOBS]
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-60}
jobs=${3:-4}
runs=${RUNS:-}
list="$build/fuzz_targets.txt"
[ -s "$list" ] || { echo "fuzz: no targets in $list"; exit 1; }
mkdir -p "$build/findings" "$build/logs"

run_one() {
  name=$1 seeds=$2 regress=$3
  program="$build/bin/fuzz_$name"
  corpus="$build/corpus/$name"
  log="$build/logs/$name.log"
  mkdir -p "$corpus"
  if [ -n "$runs" ]; then limit="-runs=$runs"; else limit="-max_total_time=$seconds"; fi
  # Regression cases first: each must pass before any fuzzing.
  if [ -d "$regress" ] && [ -n "$(ls -A "$regress" 2>/dev/null)" ]; then
    if ! "$program" -runs=0 "$regress" > "$log.regress" 2>&1; then
      echo "fuzz: $name: a regression case fails, see $log.regress"
      return 1
    fi
  fi
  if "$program" $limit -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$name-" "$corpus" "$seeds" > "$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz: $name: ${execs:-?} inputs, no finding"
  else
    echo "fuzz: $name: FINDING, see $log and $build/findings/ (keep the input in the target's regress folder)"
    tail -n 40 "$log"
    return 1
  fi
}

status=0
pids=""
running=0
while read -r name seeds regress; do
  [ -n "$name" ] || continue
  run_one "$name" "$seeds" "$regress" &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    for p in $pids; do wait "$p" || status=1; done
    pids="" running=0
  fi
done < "$list"
for p in $pids; do wait "$p" || status=1; done
exit $status
