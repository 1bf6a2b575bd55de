#!/usr/bin/env bash
# Measures figures that docs/figures.md quotes, on this machine:
#  - headless whole-demo speed as a multiple of real time (first run, which
#    computes both images, and second run, which reads them);
#  - peak memory (maximum resident set) of those two runs;
#  - headless start-up: starting the program until it can run the demo;
#  - in a window under Xvfb: start-up to the first picture on screen, key to
#    screen (a typed character, a mode change) with the pictures presented
#    late, and the CPU share of one core and peak memory while the demo
#    plays, with both renderers side by side at 1920 x 1080.
# Builds what it needs in BUILD_DIR (default build/figures) with the default
# build type, and installs the Debian packages the tests and benchmarks use.
#
# usage: bench/figures.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/figures}")
"$root/scripts/ensure-packages" "$root/scripts/packages-run.txt" "$root/scripts/packages-test.txt"
cmake -S "$root" -B "$build" -DSPINDREL_BENCH=ON >/dev/null
targets=(spindrel)
known=$(cmake --build "$build" --target help)
for t in spindrel_window_card spindrel_window_bench spindrel_window_latency; do
  grep -q "\.\.\. $t\$" <<<"$known" && targets+=("$t")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
bin="$build/spindrel"
scratch=$(mktemp -d)
cleanup() {
  [[ -n "${xvfb:-}" ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores," \
  "$(free -g | awk '/^Mem:/ {print $2}') GiB; load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
echo "Build: ${type:-RelWithDebInfo (the default)}," \
  "$("$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" --version | head -n 1)"
echo

echo "== Headless whole demo (seed 1, tests/data/answer_all.keys; bench/whole_run.sh 7 times)"
for _ in $(seq 7); do "$root/bench/whole_run.sh" "$bin"; done >"$scratch/whole.txt"
cat "$scratch/whole.txt"
for run in first second; do
  sed -n "s/^$run run.*(\([0-9]*\)x real time)/\1/p" "$scratch/whole.txt" | sort -n |
    awk -v run="$run" '{a[NR] = $1} END {printf "%s run: median %dx real time (min %dx, max %dx)\n", run,
      a[int((NR + 1) / 2)], a[1], a[NR]}'
done
echo

echo "== Peak memory (maximum resident set size)"
mkdir -p "$scratch/mem"
for run in first second; do
  (cd "$scratch/mem" && /usr/bin/time -v "$bin" --headless --seed 1 --keys "$root/tests/data/answer_all.keys" \
    2>"$scratch/time.txt" >/dev/null)
  printf '%s run: %s MiB\n' "$run" \
    "$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$scratch/time.txt")"
done
echo

echo "== Headless start-up (start to exit at 1 ms of virtual time, median of 21)"
times=()
for _ in $(seq 21); do
  start=$(date +%s%N)
  (cd "$scratch/mem" && "$bin" --headless --seed 1 --until 1ms >/dev/null 2>&1)
  times+=($((($(date +%s%N) - start) / 1000)))
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {printf "median %.1f ms (min %.1f, max %.1f)\n",
  a[int((NR + 1) / 2)] / 1000, a[1] / 1000, a[NR] / 1000}'
echo

if ! command -v Xvfb >/dev/null || [[ ! -x "$build/spindrel_window_latency" || ! -x "$build/spindrel_window_card" ]]; then
  echo "== Window: skipped (needs Xvfb, the SDL2 window and the X11 headers)"
  exit 0
fi
echo "== Window under Xvfb (1280x1024x24, no graphics card; the test card program, 20 runs of 15 keys)"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
mkdir -p "$scratch/card"
(cd "$scratch/card" && DISPLAY=":$(cat "$scratch/display")" SDL_VIDEO_X11_XRANDR=0 \
  "$build/spindrel_window_latency" "$build/spindrel_window_card" 20 15)
kill "$xvfb" 2>/dev/null
xvfb=
echo
if [[ -x "$build/spindrel_window_bench" ]]; then
  echo "== Window CPU and memory (bench/window_cpu.sh, 30 s runs, median of 3)"
  "$root/bench/window_cpu.sh" "$build" 30 3
fi
