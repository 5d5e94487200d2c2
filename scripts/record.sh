#!/usr/bin/env bash
# Plays the game (as scripts/run.sh does) while recording the keys pressed, with the frame
# each came in, the seed, the clock's steps and the calendar, into a file that the
# whole-game replay reads (format: platform/include/platform/recording.h).
#
#   scripts/record.sh FILE       e.g. scripts/record.sh tests/e2e/data/my-road.rec
#
# Start it from a clean data set for a road that starts with New Game: saved games in
# build/data/Save change what the Load list offers. Add "@N mark NAME" lines afterwards
# where the replay test should look at the game.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: scripts/record.sh FILE" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "$1")"
mkdir -p "$(dirname "$out")"
KELVARIN_RECORD="$out" exec "$root/scripts/run.sh"
