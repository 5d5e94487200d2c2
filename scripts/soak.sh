#!/usr/bin/env bash
# Plays the game's long scripted run (start, title intro, start menu, credits, load list,
# back, quit, again and again) for MINUTES of game time on the headless host, in the
# sanitizer build, then checks that no memory, file handle or thread was left behind and
# prints the frames run per second of wall time. The test suite runs two minutes of it.
#   scripts/soak.sh [MINUTES]     (default 60)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-60}"

build="$root/build/sanitize"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON -DKEL_BENCH=OFF >/dev/null
cmake --build "$build" --target test_e2e

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
cd "$build/tests"
KEL_SOAK_MINUTES="$minutes" ./test_e2e --gtest_filter='Soak.*'
