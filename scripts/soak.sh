#!/usr/bin/env bash
# Plays the game's long scripted run (start, title intro, start menu, credits, load list,
# back, quit, and every other round the whole-game replay's recorded road from New Game to
# its save, again and again) for MINUTES of game time on the headless host, in
# the sanitizer build, then checks that no memory, file handle or thread was left behind and
# prints the frames run per second of wall time. The test suite runs two minutes of it, with
# the short road of the quick save and load in place of the whole game's.
#   scripts/soak.sh [MINUTES]     (default 60)
#
# After each round it prints the resident memory and the heap bytes in use. Bounds, from the
# second round on (the first rounds load what the game keeps for good):
#   - the tracked allocator's blocks and bytes, open files and threads: exactly as after the
#     second round;
#   - heap bytes in use: at most 4 MB more than after the second round;
#   - resident memory: at most RESIDENT_MB (below) more than after the second round, with
#     the sanitizer's quarantine of freed memory capped at 16 MB (by default it holds up to
#     256 MB, which would fill for many rounds and hide any other growth). The sanitizer's
#     allocator keeps what it once mapped, so resident memory wanders while the bytes in use
#     stay put: 130 minutes (20 rounds) stayed within 34 MB of the second round with 6.8 MB
#     in use throughout; the bound leaves room above that.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-60}"

build="$root/build/sanitize"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON -DKEL_BENCH=OFF >/dev/null
cmake --build "$build" --target test_e2e

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:quarantine_size_mb=16"
RESIDENT_MB=48
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
cd "$build/tests"
KEL_SOAK_MINUTES="$minutes" KEL_SOAK_RESIDENT_MB="$RESIDENT_MB" ./test_e2e --gtest_filter='Soak.*'
