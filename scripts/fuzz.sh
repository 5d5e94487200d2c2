#!/usr/bin/env bash
# Builds the fuzz targets of the file readers (clang, in build/fuzz) and runs each one.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target (default: all) for SECONDS (default
#                                           600), its corpus kept in build/fuzz/corpus/<target>
#   scripts/fuzz.sh --ci                    each target over its seeds and 2,000 inputs (the
#                                           whole loads and runs: 200)
#   scripts/fuzz.sh --integer ...           the same in build/fuzz-integer, with the integer
#                                           checks (implicit conversions that lose value or
#                                           change sign) on top of the sanitizers
#
# Inputs that crash, leak, time out or ask for too much memory are kept under
# build/fuzz/crashes/<target>/; each one found becomes a regression test under tests/.
# A target fuzzes a reader alone, building no screen, picture or sound; <reader>_load and
# <reader>_run are the slower targets of the whole load or run, with the reader's
# dictionary. The map, save and food-table targets read patches to a good file (see
# fuzz/support/patches.h); mapfile_load reads whole files. The table at the end
# gives each target's executions and inputs per second.
# FUZZ_JOBS=N runs N targets side by side (default 1; with --ci, one per processor).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"

ci=0
seconds=600
integer=OFF
build="$root/build/fuzz"
if [ "${1:-}" = "--integer" ]; then
  integer=ON
  build="$root/build/fuzz-integer"
  shift
fi
if [ "${1:-}" = "--ci" ]; then
  ci=1
  FUZZ_JOBS="${FUZZ_JOBS:-$(nproc)}"
  shift
elif [ -n "${1:-}" ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKEL_FUZZ=ON -DKEL_FUZZ_INTEGER="$integer" -DKEL_TESTS=OFF -DKEL_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all

seeds="$build/seeds"
rm -rf "$seeds"
"$build/fuzz/bin/fuzz_seeds" "$seeds" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/bin/fuzz_*; do
    name="${bin##*/fuzz_}"
    [ "$name" = seeds ] || targets+=("$name")
  done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
logs="$build/logs"
mkdir -p "$logs" "$build/crashes"

# run_one NAME: one target; its log in build/fuzz/logs/NAME.log, status 0 when clean.
run_one() {
  local name="$1"
  local bin="$build/fuzz/bin/fuzz_$name"
  local crashes="$build/crashes/$name"
  local corpus dict=()
  mkdir -p "$crashes"
  local reader="${name%_load}"
  reader="${reader%_run}"
  [ -f "$root/fuzz/dict/$reader.dict" ] && dict=(-dict="$root/fuzz/dict/$reader.dict")
  local limits=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=25 -print_final_stats=1
                -artifact_prefix="$crashes/")
  if [ "$ci" = 1 ]; then
    # New inputs go to a throw-away folder: CI keeps nothing but the verdict.
    # The whole loads and runs, a few inputs a second, run their seeds and 200 inputs.
    local runs=2000
    [ "$name" != "$reader" ] && runs=200
    corpus="$(mktemp -d)"
    "$bin" "${limits[@]}" "${dict[@]}" -runs="$runs" -seed=1 "$corpus" "$seeds/$name" >"$logs/$name.log" 2>&1
    local rc=$?
    rm -rf "$corpus"
    return $rc
  fi
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  "$bin" "${limits[@]}" "${dict[@]}" -max_total_time="$seconds" "$corpus" "$seeds/$name" >"$logs/$name.log" 2>&1
}
export -f run_one
export build root ci seconds seeds logs

failed=()
if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
  printf '%s\n' "${targets[@]}" | xargs -P "$FUZZ_JOBS" -I{} bash -c 'run_one {} || echo {} >>"$logs/failed"' || true
  [ -f "$logs/failed" ] && mapfile -t failed <"$logs/failed" && rm -f "$logs/failed"
else
  for name in "${targets[@]}"; do
    run_one "$name" || failed+=("$name")
  done
fi

printf '%-14s %12s %10s %8s\n' target executions 'inputs/s' result
for name in "${targets[@]}"; do
  runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$' | tail -1 || true)"
  speed="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$logs/$name.log" | grep -o '[0-9]*$' | tail -1 || true)"
  result=ok
  [[ " ${failed[*]-} " == *" $name "* ]] && result=FAILED
  printf '%-14s %12s %10s %8s\n' "$name" "${runs:--}" "${speed:--}" "$result"
done
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "---- fuzz_$name (log: $logs/$name.log, inputs: $build/crashes/$name/)"
    grep -E 'ERROR|SUMMARY|fuzz check failed|==[0-9]+==|#[0-9]+ 0x' "$logs/$name.log" | head -30 || true
  done
  exit 1
fi
