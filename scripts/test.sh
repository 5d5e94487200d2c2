#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build/sanitize"
# The benchmarks are built here too, so a change that breaks one shows at once.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEL_SANITIZE=ON -DKEL_BENCH=ON >/dev/null
cmake --build "$build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# deps.sh has installed every program the tests run (Xvfb): a test that finds one missing
# fails here instead of skipping, as it may on a developer's machine without it.
export KEL_REQUIRE_TOOLS=1
# Pixel tests of the 3D device compare against the software renderer.
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
# Every benchmark program once, briefly: no figure is judged, but one that no longer runs
# fails the run.
"$root/scripts/bench-check.sh" "$build"

# The code that runs threads of its own (message queue and timers, mixer, streamed sounds,
# media graph and movie stream, the 3D device's GL thread) again under ThreadSanitizer: only
# those tests, in a build of their own.
tsan="$root/build/tsan"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKEL_TSAN=ON -DKEL_BENCH=OFF >/dev/null
cmake --build "$tsan" --target test_platform_core test_platform_dsound test_platform_dshow test_platform_d3d test_zelib_media
cd "$tsan"
TSAN_OPTIONS="suppressions=$root/scripts/tsan-suppressions.txt second_deadlock_stack=1" \
  ctest --output-on-failure -j "$(nproc)" --timeout 300

# The fuzz targets of the file readers, each over its seeds plus 2,000 mutations.
"$root/scripts/fuzz.sh" --ci
