#!/usr/bin/env bash
# Installs what is missing, builds the game and the demo data set, and starts the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_TESTS=OFF >/dev/null
cmake --build "$build"

data="$root/build/data"
if [ -x "$root/demo/build.sh" ]; then
  "$root/demo/build.sh" "$build/bin" "$data"
fi
mkdir -p "$data"
cd "$data"
exec "$build/bin/kelvarin" "$@"
