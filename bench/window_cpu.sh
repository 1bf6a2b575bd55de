#!/usr/bin/env bash
# What the window costs, measured under Xvfb (no graphics card):
#  - the CPU share of one core and the peak memory (VmHWM, the maximum
#    resident set) of a windowed run at the default speed: the demo itself
#    with the automatic renderer, and a busy stand-in that shows a new picture
#    at every refresh (the worst case for the window);
#  - both renderers side by side in a 1920 x 1080 window (the picture
#    1440 x 1080 between bars; bare Xvfb has no window manager to make a
#    window fullscreen, so the window is sized to the whole screen instead,
#    which is the same work);
#  - the CPU time to convert and present one picture (Google Benchmark).
# Each windowed run is repeated RUNS times (default 3) and the median
# reported, as other work on the machine disturbs single runs.
# Needs a build with benchmarks (cmake -DSPINDREL_BENCH=ON) and the Debian
# packages xvfb, xdotool, time and libbenchmark-dev. Works with builds that
# predate --renderer (gpu is then SDL_RENDER_DRIVER=opengl, surface the
# automatic choice).
#
# usage: bench/window_cpu.sh [BUILD_DIR] [SECONDS] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
secs=${2:-30}
runs=${3:-3}
for f in "$build/spindrel" "$build/spindrel_window_bench"; do
  [[ -x "$f" ]] || { echo "missing $f (build with -DSPINDREL_BENCH=ON)" >&2; exit 1; }
done
for tool in Xvfb xdotool /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian packages xvfb, xdotool, time)" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb=
stop_xvfb() {
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  xvfb=
}
trap 'stop_xvfb; rm -rf "$tmp"' EXIT

# Starts an X server of WxH for the runs that follow.
start_xvfb() {
  stop_xvfb
  rm -f "$tmp/display"
  Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 "$1x24" 3>"$tmp/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$tmp/display")" SDL_VIDEO_X11_XRANDR=0
}

ticks=$(getconf CLK_TCK)
has_renderer=0
"$build/spindrel" --help | grep -q -- '--renderer' && has_renderer=1

# CPU ticks the X server has used so far.
server_ticks() { awk '{print $14 + $15}' "/proc/$xvfb/stat"; }

# Sizes the program's window on screen to WxH at the top left corner.
resize_window() {
  local size=$1 w geometry
  for _ in $(seq 50); do
    w=$(timeout 5 xdotool search --onlyvisible --name '^Spindrel' 2>/dev/null | head -n 1) || true
    if [[ -n "$w" ]]; then
      geometry=$(timeout 5 xdotool getwindowgeometry "$w" 2>/dev/null) || true
      [[ "$geometry" == *"Geometry: $size"* ]] && return 0
      timeout 5 xdotool windowmove "$w" 0 0 >/dev/null 2>&1 || true
      timeout 5 xdotool windowsize "$w" "${size%x*}" "${size#*x}" >/dev/null 2>&1 || true
    fi
    sleep 0.1
  done
  echo "could not size the window to $size" >&2
}

# Runs a command once in the scratch folder (the window resized to SIZE
# unless SIZE is "-"); prints its wall time, CPU time, peak memory in KiB and
# the X server's CPU ticks.
run_once() {
  local size=$1
  shift
  local before after
  before=$(server_ticks)
  (cd "$tmp" && exec /usr/bin/time -f '%e %U %S %M' -o "$tmp/time.txt" "$@" >/dev/null 2>&1) &
  local pid=$!
  if [[ "$size" != - ]]; then
    # SDL may replace its first window by another (for OpenGL): size the
    # window on screen, and again a second later if it was replaced.
    resize_window "$size"
    sleep 1
    resize_window "$size"
  fi
  wait "$pid" || true
  after=$(server_ticks)
  echo "$(cat "$tmp/time.txt") $((after - before))"
}

# Runs a command RUNS times; prints the median run (by CPU share): wall time,
# CPU time, share of one core, peak memory, and the X server's share.
measure() {
  local label=$1 size=$2
  shift 2
  for _ in $(seq "$runs"); do run_once "$size" "$@"; done >"$tmp/runs.txt"
  awk -v label="$label" -v hz="$ticks" '{
      share[NR] = 100 * ($2 + $3) / $1; line[NR] = $0 }
    END {
      n = NR; for (i = 1; i <= n; i++) order[i] = i
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
        if (share[order[j]] < share[order[i]]) { t = order[i]; order[i] = order[j]; order[j] = t }
      split(line[order[int((n + 1) / 2)]], a, " ")
      printf "%-36s %6.2f s wall %6.2f s CPU %5.1f%% of a core  VmHWM %6.1f MiB  (X server %4.1f%%)\n",
             label, a[1], a[2] + a[3], 100 * (a[2] + a[3]) / a[1], a[4] / 1024, 100 * a[5] / hz / a[1] }' "$tmp/runs.txt"
}

# The demo's command line with a renderer chosen, in "cmd".
renderer_command() {
  local renderer=$1
  shift
  if ((has_renderer)); then
    cmd=("$@" --renderer "$renderer")
  elif [[ "$renderer" == gpu ]]; then
    cmd=(env SDL_RENDER_DRIVER=opengl "$@")
  else
    cmd=("$@")
  fi
}

start_xvfb 1280x1024
echo "Windowed runs at the default speed (486), ${secs} s, 960x720 window, sharp filter, median of ${runs}:"
measure "demo (spindrel --seed 1)" - "$build/spindrel" --seed 1 --until "${secs}s"
measure "new picture every refresh" - "$build/spindrel_window_bench" --play --seed 1 --until "${secs}s"
echo
start_xvfb 1920x1080
echo "The demo in a 1920x1080 window (picture 1440x1080), ${secs} s, sharp filter, median of ${runs}:"
for renderer in gpu surface; do
  renderer_command "$renderer" "$build/spindrel" --seed 1 --until "${secs}s"
  measure "--renderer $renderer" 1920x1080 "${cmd[@]}"
done
stop_xvfb
echo
start_xvfb 1280x1024
echo "One picture converted and presented (CPU time, median of 5):"
"$build/spindrel_window_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '_median' || true
