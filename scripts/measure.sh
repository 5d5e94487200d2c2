#!/usr/bin/env bash
# Measures what the real game costs while it is played: starts it in a real X window
# (Xvfb, no GPU, no window manager), plays New Game, stands on the village map for 10 s,
# walks for 10 s, walks out to the field until a battle opens (or, when none comes within a
# minute, opens one from the developer console) and stays in it for 10 s,
# and prints for each stretch the CPU share of one core, the resident memory and the
# threads (with what each is named). Targets: standing at most 3% of a core, walking at
# most 6%, resident memory at most 100 MB everywhere. Exits 1 when a target is missed.
#
#   scripts/measure.sh [DISPLAY-NUMBER]     (default 97; needs Xvfb and xdotool)
#
# KEL_MEASURE_BUILD names another build folder than build/release; KEL_MEASURE_SCREEN
# the Xvfb screen size (default 1920x1080, where the window opens at twice the picture).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
num="${1:-97}"
screen="${KEL_MEASURE_SCREEN:-1920x1080}"
build="${KEL_MEASURE_BUILD:-$root/build/release}"

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "measure: $tool is missing (apt-get install xvfb xdotool imagemagick)" >&2; exit 2; }
done
if [ -z "${KEL_MEASURE_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEL_TESTS=OFF >/dev/null
  cmake --build "$build" --target kelvarin mkdemo >/dev/null
fi
data="$root/build/data"
"$root/demo/build.sh" "$build/bin" "$data" >/dev/null 2>&1

work="$(mktemp -d)"
game=""
xvfb=""
finish() {
  [ -n "$game" ] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

Xvfb ":$num" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$num"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# A run of its own: no saved games, its own debug log and lock.
cp -r "$data" "$work/data"
rm -rf "$work/data/Save"
mkdir -p "$work/rt" "$work/state"
chmod 700 "$work/rt"
unset SDL_VIDEODRIVER SDL_AUDIODRIVER LIBGL_ALWAYS_SOFTWARE
( cd "$work/data" && XDG_RUNTIME_DIR="$work/rt" XDG_STATE_HOME="$work/state" exec "$build/bin/kelvarin" ) \
  >"$work/out.txt" 2>&1 &
game=$!

hold() {  # hold KEY SECONDS: a key held as a person holds it
  xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"
}
press() { hold "$1" 0.15; sleep "${2:-0.3}"; }

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game/stat"; }
# measure NAME SECONDS [ACTION...]: CPU share over the stretch while ACTION runs (or idle)
failed=0
measure() {
  local name="$1" secs="$2"; shift 2
  local t0 c0 t1 c1
  t0=$(date +%s.%N); c0=$(cpu_ticks)
  if [ $# -gt 0 ]; then "$@"; else sleep "$secs"; fi
  t1=$(date +%s.%N); c1=$(cpu_ticks)
  local rss threads
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$game/status")
  threads=$(awk '/^Threads/ {print $2}' "/proc/$game/status")
  awk -v n="$name" -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" -v rss="$rss" -v th="$threads" \
    'BEGIN { printf "%-9s %5.1f%% of a core  %6.1f MB resident  %2d threads\n", n, 100 * c / hz / (t1 - t0), rss / 1024, th }'
  echo "          threads: $(cat /proc/$game/task/*/comm | sort | uniq -c | awk '{printf "%s%s", (NR > 1 ? ", " : ""), ($1 > 1 ? $1 "x " : "") $2}')"
  local share
  share=$(awk -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" 'BEGIN { print 100 * c / hz / (t1 - t0) }')
  local limit=""
  case "$name" in standing) limit=3 ;; walking) limit=6 ;; esac
  if [ -n "$limit" ] && awk -v s="$share" -v l="$limit" 'BEGIN { exit !(s > l) }'; then
    echo "          MISSED: more than $limit% of a core"; failed=1
  fi
  if [ "$rss" -gt $((100 * 1024)) ]; then echo "          MISSED: more than 100 MB"; failed=1; fi
}

# The window opens at twice the picture in the middle of the screen: a picture point's
# screen position.
screen_w="${screen%x*}"; screen_h="${screen#*x}"
at() { echo $(( (screen_w - 1280) / 2 + 2 * $1 )) $(( (screen_h - 960) / 2 + 2 * $2 )); }

# From the village square up to the road and along it out of the east gate onto the field
# (the steps a player takes; a walk ends on whole cells, so each goes a little further).
walk_to_field() {
  step() { hold "$1" "$2"; sleep 0.3; }
  step Up 0.8; step Right 4; sleep 1.5
  step Down 0.55; step Right 2.5; sleep 1.5
  step Up 0.12; step Right 1.5; sleep 1.5
  step Down 0.05; step Right 1.0; sleep 2
}

# A battle shows its command list at the top left: dark blue where the field is green.
in_battle() {
  local rgb
  rgb=$(import -window root -crop "1x1+$(at 20 100 | tr ' ' '+')" -depth 8 txt:- 2>/dev/null | grep -o 'srgb([0-9,]*)' | tr -d 'srgb()')
  [ -n "$rgb" ] && awk -F, '{ exit !($3 > $2) }' <<<"$rgb"
}

# The full-screen question: No (a window). Without a window manager the keys go to the
# window under the pointer.
for _ in $(seq 100); do xdotool search --class kelvarin >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
xdotool mousemove "$((screen_w / 2 + 43))" "$((screen_h / 2 - 135))" click 1
sleep 3
xdotool mousemove "$((screen_w / 2))" "$((screen_h / 2))"
# The intro (Esc skips it), then New Game on the start menu.
press Escape 3
measure "start menu" 5
press Return 5
measure standing 10
measure walking 10 walk_to_field
battle=0
for _ in $(seq 40); do
  hold Right 0.8; sleep 0.2; hold Left 0.8; sleep 0.2
  if in_battle; then battle=1; break; fi
done
if [ "$battle" = 0 ]; then
  # None met on the field (the draw is random): the developer console opens the cave
  # lord's battle instead (the day's phrase unlocks it, F1 shows the console).
  read -r y m d <<<"$(date +'%Y %-m %-d')"
  xdotool type --delay 100 "zorqel$(( (y * 7 + m * 31 + d) % 97 ))"
  sleep 0.5; press F1 1
  xdotool type --delay 60 '/Script EnterCombat(Boss)'
  press Return 1; press F1 3
  echo "battle    none met in a minute of walking on the field: the console opened one"
  battle=1
fi
sleep 2
measure battle 10
if [ -n "$(grep -v '^Kelvarin found no sound device' "$work/out.txt")" ]; then
  echo "the terminal was not quiet:"; sed 's/^/  /' "$work/out.txt"; failed=1
fi
exit "$failed"
