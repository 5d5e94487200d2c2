#!/usr/bin/env bash
# Runs every benchmark program of a build once, as briefly as Google Benchmark allows (one
# iteration of each benchmark that does not fix its own count). No figure is judged: this
# only shows that every benchmark still runs. A program that fails or runs no benchmark, and
# a benchmark that gives up (SkipWithError, "error_occurred" in the JSON output), fail it.
#
#   scripts/bench-check.sh BUILD-DIR     (the programs are BUILD-DIR/bench/bench_*)
#
# Each program's console and JSON output stay in BUILD-DIR/bench-check/. The benchmarks on
# the demo's data copy the set the test suite built (BUILD-DIR/tests/demo-data) where it
# is, instead of building it again.
#
# A program still running after KEL_BENCH_LIMIT seconds of wall time (default 600, many times
# what the slowest takes under the sanitizers on a loaded machine) is stopped and fails it,
# named: a benchmark that hangs fails the run instead of hanging it.
set -uo pipefail
build="${1:?usage: bench-check.sh BUILD-DIR}"
if [ -z "${KEL_BENCH_DEMO_DATA:-}" ] && [ -d "$build/tests/demo-data/Map" ]; then
  export KEL_BENCH_DEMO_DATA="$build/tests/demo-data"
fi
out="$build/bench-check"
rm -rf "$out"
mkdir -p "$out"
programs=()
for program in "$build"/bench/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] && programs+=("$program")
done
if [ "${#programs[@]}" -eq 0 ]; then
  echo "bench-check: no benchmark programs in $build/bench (configured with -DKEL_BENCH=ON?)" >&2
  exit 1
fi
limit="${KEL_BENCH_LIMIT:-600}"
failed=0
for program in "${programs[@]}"; do
  name="$(basename "$program")"
  json="$out/$name.json"
  started=$(date +%s%N)
  timeout --kill-after=10 "$limit" \
    "$program" --benchmark_min_time=0 --benchmark_out="$json" --benchmark_out_format=json >"$out/$name.txt" 2>&1
  status=$?
  ms=$((($(date +%s%N) - started) / 1000000))
  ran=$(grep -c '"run_name":' "$json" 2>/dev/null)
  gave_up=$(grep -c '"error_occurred": true' "$json" 2>/dev/null)
  if [ "$status" -eq 124 ] || { [ "$status" -eq 137 ] && [ "$ms" -ge $((limit * 1000)) ]; }; then
    echo "$name: FAILED: still running after the time limit of $limit s, stopped; its output so far:"
    sed 's/^/  /' "$out/$name.txt"
    failed=1
  elif [ "$status" -ne 0 ] || [ "${ran:-0}" -eq 0 ] || [ "${gave_up:-0}" -ne 0 ]; then
    echo "$name: FAILED (exit status $status, ${ran:-0} benchmarks ran, ${gave_up:-0} gave up) after $ms ms:"
    sed 's/^/  /' "$out/$name.txt"
    failed=1
  else
    printf '%-24s %2d benchmarks ran in %6d ms\n' "$name:" "$ran" "$ms"
  fi
done
exit "$failed"
