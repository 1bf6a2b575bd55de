#!/usr/bin/env bash
# The window under a long storm of keys, under Xvfb: the demo played again and
# again for DURATION seconds of real time, keys typed through XTEST (xdotool)
# at a human rate (one every 0.1 to 0.6 s) with a storm (hundreds a second)
# every STORM_EVERY seconds, the window's own keys among them: F11 (fullscreen),
# F12 (pictures), Shift+F12 (recordings started and stopped), Pause. Quit keys
# are rare and only at the human pace, so a run lasts minutes; each end of the
# demo starts it again.
#
# Reports, at the start and every INTERVAL seconds: the running program's
# resident memory (VmRSS, and VmHWM its peak) and open descriptors; per run
# its length, exit code and window counts (pictures presented, presented more
# than 2 ms late, refreshes dropped); at the end the totals and every line
# the program wrote that is neither a picture nor a recording named: errors.
# Goal: memory and descriptors flat after the first minute, no error, no
# refresh dropped.
#
# Needs the benchmarks built (spindrel_soak_window: cmake -DSPINDREL_BENCH=ON,
# the default) and the Debian packages xvfb, xdotool (scripts/packages-test.txt).
#
# usage: bench/soak_window.sh [BUILD_DIR] [DURATION] [INTERVAL] [STORM_EVERY] [RUN]
#   defaults: build/test, 1800 s, 300 s, 60 s, 300 s (after RUN seconds a run
#   is led out with Esc and Enter, so that the demo starts again)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/test}" && pwd)
duration=${2:-1800}
interval=${3:-300}
storm_every=${4:-60}
run_length=${5:-300}
program="$build/spindrel_soak_window"
[[ -x "$program" ]] || { echo "missing $program (build the benchmarks: cmake -DSPINDREL_BENCH=ON)" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian packages xvfb, xdotool)" >&2; exit 1; }
done

tmp=$(mktemp -d)
work="$tmp/work"  # the program's folder: cache files, pictures, recordings
mkdir -p "$work"
xvfb=
child=
typist=
cleanup() {
  for pid in $typist $child $xvfb; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")" SDL_VIDEO_X11_XRANDR=0

start=$(date +%s)
deadline=$((start + duration))
echo "soak of the window: ${duration} s, samples every ${interval} s, a storm every ${storm_every} s;" \
  "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"

# The keys, by xdotool's names; the window's own and the quit keys weighted.
common=(space space space Return a s d f q w e r t y u i o p 1 2 3 4 5 6 7 8 9 0 Left Right Up Down
  Home End Prior Next Insert Delete BackSpace Tab F1 F2 F3 F4 F5 F6 F7 F8 F9 plus minus comma period)
own=(F11 F12 shift+F12 Pause)
rare=(Escape F10 ctrl+q alt+x ctrl+Pause)  # quit keys, and Ctrl-Break
# One key's name; quit keys only when $1 is "quits" (the human pace: a storm
# of them would end every run at once).
pick() {
  local r=$((RANDOM % 1000))
  if [[ "${1:-}" == quits ]] && ((r < 5)); then
    echo "${rare[RANDOM % ${#rare[@]}]}"
  elif ((r < 45)); then
    echo "${own[RANDOM % ${#own[@]}]}"
  else
    echo "${common[RANDOM % ${#common[@]}]}"
  fi
}

# Types until the deadline: human pace, and a storm of 20 batches of 25
# keys every STORM_EVERY seconds.
type_keys() {
  RANDOM=24
  local next_storm=$(($(date +%s) + storm_every))
  while (($(date +%s) < deadline)); do
    if (($(date +%s) >= next_storm)); then
      for _ in $(seq 20); do
        local batch=()
        for _ in $(seq 25); do batch+=("$(pick)"); done
        timeout 10 xdotool key --delay 2 "${batch[@]}" 2>/dev/null || true
      done
      next_storm=$(($(date +%s) + storm_every))
    else
      timeout 5 xdotool key "$(pick quits)" 2>/dev/null || true
      sleep "0.$((1 + RANDOM % 5))"
    fi
  done
}

# The pointer over the window, so that the keys go to it (bare Xvfb has no
# window manager: the focus follows the pointer).
point_at_window() {
  local w
  for _ in $(seq 50); do
    w=$(timeout 5 xdotool search --onlyvisible --name '^Spindrel' 2>/dev/null | head -n 1) || true
    if [[ -n "$w" ]]; then
      timeout 5 xdotool mousemove --window "$w" 100 100 2>/dev/null || true
      return 0
    fi
    sleep 0.1
  done
}

sample() {
  local pid=$1 run=$2 began=$3 now rss hwm fds
  now=$(date +%s)
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null) || return 0
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null) || return 0
  fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
  awk -v t=$((now - start)) -v run="$run" -v age=$((now - began)) -v rss="$rss" -v hwm="$hwm" -v fds="$fds" \
    -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
      printf "sample %6d s  run %3d (%5d s old)  VmRSS %7.1f MiB  VmHWM %7.1f MiB  descriptors %3d  load %s\n",
             t, run, age, rss / 1024, hwm / 1024, fds, load }'
}

type_keys &
typist=$!
run=0
next_sample=$start
first_minute=$((start + 60))
while (($(date +%s) < deadline)); do
  run=$((run + 1))
  began=$(date +%s)
  (cd "$work" && exec "$program" --seed "$run" 2>"$tmp/run$run.err") &
  child=$!
  point_at_window
  while kill -0 "$child" 2>/dev/null; do
    now=$(date +%s)
    if ((now >= next_sample)) || { ((now >= first_minute)) && ((first_minute > 0)); }; then
      sample "$child" "$run" "$began"
      ((now >= next_sample)) && next_sample=$((next_sample + interval))
      ((now >= first_minute)) && first_minute=0
    fi
    if ((now >= deadline)); then
      kill "$child" 2>/dev/null || true  # SIGTERM: ends in order
      break
    fi
    if ((now - began >= run_length)); then
      # Esc leads out of every scene but the introduction page, where it
      # clears the line and Enter goes on.
      timeout 5 xdotool key Escape Return 2>/dev/null || true
    fi
    sleep 1
    point_at_window >/dev/null
  done
  code=0
  wait "$child" || code=$?
  child=
  counts=$(grep '^soak:' "$tmp/run$run.err" | tail -n 1 || true)
  echo "run $run: $(($(date +%s) - began)) s, exit $code, ${counts:-soak: no counts}"
done
kill "$typist" 2>/dev/null || true
wait "$typist" 2>/dev/null || true
typist=

cat "$tmp"/run*.err >"$tmp/all.err"
awk '/^soak:/ { p += $3; l += $5; d += $7 }
  END { printf "total: %d runs, pictures presented %d, late %d (%.3f%%), refreshes dropped %d\n",
        n, p, l, p ? 100 * l / p : 0, d }' n="$run" "$tmp/all.err"
echo "pictures saved: $(ls "$work"/spindrel-*.png 2>/dev/null | wc -l), recordings made:" \
  "$(ls "$work"/spindrel-*.mp4 "$work"/spindrel-*.gif 2>/dev/null | wc -l)"
errors=$(grep -v -E '^soak:|^spindrel: (screenshot saved as|recording to|recorded) ' "$tmp/all.err" || true)
if [[ -n "$errors" ]]; then
  echo "errors:"
  echo "$errors" | sort | uniq -c | sort -rn | head -n 20
else
  echo "errors: none"
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
