#!/usr/bin/env bash
# What the window costs, measured under Xvfb (no graphics card):
#  - the CPU share of one core used by a windowed run at the default speed:
#    the demo itself, and a busy stand-in that shows a new picture at every
#    refresh (the worst case for the window);
#  - the CPU time to convert and present one picture (Google Benchmark).
# Needs a build with benchmarks (cmake -DSPINDREL_BENCH=ON) and the Debian
# packages xvfb and libbenchmark-dev.
#
# usage: bench/window_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
secs=${2:-30}
for f in "$build/spindrel" "$build/spindrel_window_bench"; do
  [[ -x "$f" ]] || { echo "missing $f (build with -DSPINDREL_BENCH=ON)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)" >&2; exit 1; }

tmp=$(mktemp -d)
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$tmp/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")" SDL_VIDEO_X11_XRANDR=0
ticks=$(getconf CLK_TCK)

# CPU ticks the X server has used so far.
server_ticks() { awk '{print $14 + $15}' "/proc/$xvfb/stat"; }

# Runs a command in the scratch folder; prints its wall time, CPU time and
# share of one core, and the X server's share over the same time.
measure() {
  local label=$1
  shift
  local before after out
  before=$(server_ticks)
  out=$( { TIMEFORMAT='%R %U %S'; time (cd "$tmp" && "$@" >/dev/null 2>&1); } 2>&1 | tail -n 1)
  after=$(server_ticks)
  awk -v label="$label" -v t="$out" -v s=$((after - before)) -v hz="$ticks" 'BEGIN {
    split(t, a, " "); real = a[1]; cpu = a[2] + a[3];
    printf "%-34s %6.2f s wall  %6.2f s CPU  %5.1f%% of a core  (X server %4.1f%%)\n",
           label, real, cpu, 100 * cpu / real, 100 * s / hz / real }'
}

echo "Windowed runs at the default speed (486), ${secs} s, 960x720 window, sharp filter:"
measure "demo (spindrel --seed 1)" "$build/spindrel" --seed 1 --until "${secs}s"
measure "new picture every refresh" "$build/spindrel_window_bench" --play --seed 1 --until "${secs}s"
echo
echo "One picture converted and presented (CPU time, median of 5):"
"$build/spindrel_window_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true 2>/dev/null |
  grep -E '_median' || true
