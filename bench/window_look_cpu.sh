#!/usr/bin/env bash
# What the CRT look costs the window, under Xvfb (no graphics card), in a
# window sized to a 1920 x 1080 screen (the picture 1333 x 1000 with the
# look, 1440 x 1080 sharp), at the default speed, the surface renderer:
#  - the demo's first SECONDS (the signature: its palette cycles, so nearly
#    every refresh is a whole new picture);
#  - SECONDS of the first orbit scene (balls move: a few rows change), reached
#    with --start-at orbit1 and measured from 5 s after the start;
#  - the worst case: spindrel_window_bench --play, whose palette turns at
#    every refresh, so that every refresh is a whole new picture.
# Each is measured with --look sharp and --look crt one after the other, in
# turns, RUNS times (default 3); the medians are printed with the load
# average, as other work on the machine moves them. The CPU share is the
# program's (user + system) over the wall time, and the X server's beside it.
# Needs the Debian packages xvfb, xdotool and time.
#
# usage: bench/window_look_cpu.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
secs=${2:-30}
runs=${3:-3}
for f in "$build/spindrel" "$build/spindrel_window_bench"; do
  [[ -x "$f" ]] || { echo "missing $f (build with -DSPINDREL_BENCH=ON)" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian packages xvfb, xdotool)" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb=
trap '[[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1920x1080x24 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")" SDL_VIDEO_X11_XRANDR=0
ticks=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Sizes the program's window to the whole screen.
fill_screen() {
  local w geometry
  for _ in $(seq 100); do
    w=$(timeout 5 xdotool search --onlyvisible --name '^Spindrel' 2>/dev/null | head -n 1) || true
    if [[ -n "$w" ]]; then
      geometry=$(timeout 5 xdotool getwindowgeometry "$w" 2>/dev/null) || true
      [[ "$geometry" == *"Geometry: 1920x1080"* ]] && return 0
      timeout 5 xdotool windowmove "$w" 0 0 >/dev/null 2>&1 || true
      timeout 5 xdotool windowsize "$w" 1920 1080 >/dev/null 2>&1 || true
    fi
    sleep 0.1
  done
  echo "could not size the window" >&2
}

# Runs PROGRAM with LOOK and the rest of the arguments; measures from SKIP
# seconds after its start for SECS seconds; prints the program's and the X
# server's share of a core.
run_once() {
  local look=$1 skip=$2 program=$3
  shift 3
  (cd "$tmp" && exec "$program" "$@" --renderer surface --look "$look" >/dev/null 2>&1) &
  local pid=$!
  fill_screen
  sleep "$skip"
  local p0 x0 t0 p1 x1 t1
  p0=$(cpu_ticks "$pid") x0=$(cpu_ticks "$xvfb") t0=$(date +%s.%N)
  sleep "$secs"
  p1=$(cpu_ticks "$pid") x1=$(cpu_ticks "$xvfb") t1=$(date +%s.%N)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
    'BEGIN { printf "%.2f %.2f\n", 100 * p / hz / (t1 - t0), 100 * x / hz / (t1 - t0) }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {
  local label=$1 skip=$2
  shift 2
  : >"$tmp/sharp" && : >"$tmp/crt"
  for _ in $(seq "$runs"); do
    for look in sharp crt; do run_once "$look" "$skip" "$@" >>"$tmp/$look"; done
  done
  echo "$label (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
  for look in sharp crt; do
    printf '  --look %-5s %5s%% of a core (runs: %s), X server %s%%\n' "$look" \
      "$(cut -d' ' -f1 "$tmp/$look" | median)" "$(cut -d' ' -f1 "$tmp/$look" | paste -sd' ')" \
      "$(cut -d' ' -f2 "$tmp/$look" | median)"
  done
}

echo "The window at 1920x1080 on Xvfb, surface renderer, ${secs} s each, medians of ${runs} in turns:"
measure "the demo's first ${secs} s" 0 "$build/spindrel" --seed 1 --until "$((secs + 5))s"
measure "${secs} s of the first orbit scene" 5 "$build/spindrel" --seed 1 --start-at orbit1
measure "a new palette at every refresh (spindrel_window_bench --play)" 0 "$build/spindrel_window_bench" --play \
  --seed 1 --until "$((secs + 5))s"
