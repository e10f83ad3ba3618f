#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build, one after the other, each for
# FUZZ_SECONDS (default 60), and fails when any of them finds something.
#
#     FUZZ_SECONDS=600 fuzz/run.sh [BUILD] [TARGET...]
#
# BUILD is the fuzz build (default build-fuzz), TARGET a name of fuzz/corpus
# (default all of them). Each target runs on its working corpus,
# BUILD/fuzz-corpus/TARGET: the seeds of fuzz/corpus/TARGET are copied in
# where missing and what the fuzzer adds stays there for the next run, so
# that the repository's corpus is never written. A finding (the input and
# the report) goes to BUILD/fuzz-findings/TARGET/, the whole output to
# BUILD/fuzz-logs/TARGET.log. At the end a table gives each target's
# executions, executions per second, seconds and findings.
#
# FUZZ_RUNS=N runs each target for N executions instead, however long that
# takes (FUZZ_SECONDS is then ignored).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
if [ $# -gt 0 ]; then shift; fi
seconds=${FUZZ_SECONDS:-60}
runs_wanted=${FUZZ_RUNS:-}
if [[ -n $runs_wanted ]]; then
  limit=(-runs="$runs_wanted")
  what="$runs_wanted executions"
else
  limit=(-max_total_time="$seconds")
  what="${seconds} s"
fi
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for d in fuzz/corpus/*/; do targets+=("$(basename "$d")"); done
fi

failed=()
rows=()
for t in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$t"
  if [ ! -x "$binary" ]; then
    echo "fuzz: no $binary (build the target fuzz_targets of a LAYRUN_FUZZ build)" >&2
    exit 2
  fi
  work="$build/fuzz-corpus/$t"
  findings="$build/fuzz-findings/$t"
  log="$build/fuzz-logs/$t.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  cp -n fuzz/corpus/"$t"/* "$work"/
  echo "fuzz: $t for $what"
  status=0
  "$binary" "${limit[@]}" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$(realpath "$findings")/" "$work" > "$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  found=0
  if [ "$status" -ne 0 ]; then
    found=1
    failed+=("$t")
    echo "fuzz: $t found something (status $status); the end of $log:" >&2
    tail -n 40 "$log" >&2
  fi
  rows+=("$(printf '%-10s %12s %8s %6s %8s' "$t" "${runs:-?}" "${speed:-?}" "${took:-?}" "$found")")
done

printf '%-10s %12s %8s %6s %8s\n' target executions exec/s s findings
printf '%s\n' "${rows[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; the inputs are in $build/fuzz-findings" >&2
  exit 1
fi
