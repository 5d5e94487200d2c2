#!/usr/bin/env bash
# Kills the X server under the real game in each state a player can be in (the full-screen
# question, the start menu, the village map, full screen, and shutdown: a SIGTERM with the
# server going at the same moment) and checks that the game ends within a second, leaves no
# process behind (of its own: other programs, other copies of the game among them, are not
# looked at) and says the loss once. Exits 1 when a state fails.
#
#   scripts/display-loss.sh [DISPLAY-NUMBER]     (default 96; needs Xvfb and xdotool)
#
# KEL_MEASURE_BUILD names another build folder than build/release.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
num="${1:-96}"
build="${KEL_MEASURE_BUILD:-$root/build/release}"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "display-loss: $tool is missing (apt-get install xvfb xdotool)" >&2; exit 2; }
done
if [ -z "${KEL_MEASURE_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_TESTS=OFF >/dev/null
  cmake --build "$build" --target kelvarin mkdemo >/dev/null || exit 2
fi
data="$root/build/data"
"$root/demo/build.sh" "$build/bin" "$data" >/dev/null || exit 2
work="$(mktemp -d)"
cp -r "$data" "$work/data"
rm -rf "$work/data/Save"
trap 'rm -rf "$work"' EXIT
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
export DISPLAY=":$num"

hold() { xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"; sleep "${2:-0.5}"; }
# The question box lies in the middle of the screen: its No and Yes buttons.
answer() {
  local x=1003
  [ "$1" = yes ] && x=914
  xdotool mousemove "$x" 405 click 1
}

# Field N of process PID's stat, counted from 3 after the command name (which may hold
# spaces): 6 the session, 22 the start time in clock ticks. Fails once the process is gone.
stat_field() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  read -ra stat <<<"${stat##*) }"
  echo "${stat[$2 - 3]}"
}
# Process PID and every process under it, one "PID START" a line.
family() {
  local todo=("$1") pid start
  while [ "${#todo[@]}" -gt 0 ]; do
    pid="${todo[0]}"
    todo=("${todo[@]:1}")
    start=$(stat_field "$pid" 22) || continue
    echo "$pid $start"
    todo+=($(pgrep -P "$pid"))
  done
}
# What the game GAME left: the processes of its session (everything it started that did not
# start a session of its own) and those of SEEN ("PID START" lines of its family before it
# ended) that still run; the start time tells such a process from a later one that got the
# same number. One "PID COMMAND" a line.
left_behind() {
  local game="$1" seen="$2" pid was
  {
    pgrep -s "$game"
    while read -r pid was; do
      [ -n "$pid" ] && [ "$(stat_field "$pid" 22)" = "$was" ] && echo "$pid"
    done <<<"$seen"
  } | sort -un | while read -r pid; do
    local command
    command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) && echo "$pid ${command% }"
  done
}

failed=0
run() {  # run STATE: start the game, bring it to STATE, kill the server, watch the game end
  local state="$1"
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
  rm -rf "$work/rt" "$work/state"
  mkdir -p "$work/rt" "$work/state"
  chmod 700 "$work/rt"
  # The game leads a session of its own (setsid runs it in the same process), so that what
  # it starts can be told from everything else, another copy of the game included.
  (cd "$work/data" && XDG_RUNTIME_DIR="$work/rt" XDG_STATE_HOME="$work/state" exec setsid "$build/bin/kelvarin") \
    >"$work/out.txt" 2>&1 &
  local game=$!
  sleep 2
  if kill -0 "$game" 2>/dev/null && [ "$(stat_field "$game" 6)" != "$game" ]; then
    echo "$state: the game does not lead a session of its own"; failed=1
  fi
  case "$state" in
    question) ;;
    "start menu") answer no; sleep 3; xdotool mousemove 960 540; hold Escape 3 ;;
    map) answer no; sleep 3; xdotool mousemove 960 540; hold Escape 3; hold Return 5 ;;
    "full screen") answer yes; sleep 3; xdotool mousemove 960 540; hold Escape 3; hold Return 5 ;;
    shutdown) answer yes; sleep 3; xdotool mousemove 960 540; hold Escape 3; hold Return 5 ;;
  esac
  if ! kill -0 "$game" 2>/dev/null; then
    echo "$state: the game ended before the server was killed"; failed=1
    kill "$xvfb"; wait "$xvfb" 2>/dev/null
    return
  fi
  local seen
  seen=$(family "$game")
  [ "$state" = shutdown ] && kill -TERM "$game"
  { kill -KILL "$xvfb"; } 2>/dev/null
  local start end status
  start=$(date +%s%N)
  for _ in $(seq 40); do kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
  end=$(date +%s%N)
  if kill -0 "$game" 2>/dev/null; then
    echo "$state: the game still runs 2 s after the display went"; failed=1
    kill -KILL "$game" 2>/dev/null
  fi
  wait "$game"; status=$?
  { wait "$xvfb"; } 2>/dev/null
  local ms=$(((end - start) / 1000000))
  local left
  left=$(left_behind "$game" "$seen")
  printf '%-12s ended after %4d ms, status %d\n' "$state:" "$ms" "$status"
  [ "$ms" -gt 1000 ] && { echo "  MISSED: more than a second"; failed=1; }
  [ -n "$left" ] && { echo "  MISSED: processes were left behind:"; sed 's/^/    /' <<<"$left"; failed=1; }
  sed 's/^/  said: /' "$work/out.txt"
  # The loss is said once, and nothing else: not the text of a box it ended.
  if [ "$state" != shutdown ]; then
    local lost
    lost=$(grep -c 'connection to the display was lost' "$work/out.txt")
    [ "$lost" -ne 1 ] && { echo "  MISSED: the lost display was said $lost times"; failed=1; }
    grep -q '^\[' "$work/out.txt" && { echo "  MISSED: a box's text was said"; failed=1; }
  fi
}

for state in question "start menu" map "full screen" shutdown; do run "$state"; done
exit "$failed"
