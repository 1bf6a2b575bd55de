#!/usr/bin/env bash
# The window's latency (bench/window_latency.cpp) of two or more builds, in
# turns under one Xvfb, so that they meet the same load: ROUNDS rounds, each
# running every build's test card RUNS times with KEYS typed characters.
# Prints each round's figures and the load average, then for each build the
# median over the rounds of the mode change's and the typed character's
# median and 90th percentile, and the pictures presented late and dropped.
# Then, with --demo, the whole demo answered by its key script in the window
# with --stats, for each build that has --stats.
# The latency tool of the last build listed times every build's card, so
# that all are measured alike. Needs builds with the window card and the
# latency tool (the default), and the Debian packages xvfb and libxtst6.
#
# usage: bench/window_turns.sh [--demo] BUILD_DIR[,BUILD_DIR...] [ROUNDS] [RUNS] [KEYS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
demo=0
if [[ ${1:-} == --demo ]]; then
  demo=1
  shift
fi
IFS=, read -r -a builds <<<"${1:?usage: bench/window_turns.sh [--demo] BUILD_DIR[,BUILD_DIR...] [ROUNDS] [RUNS] [KEYS]}"
rounds=${2:-4}
runs=${3:-5}
keys=${4:-15}
for i in "${!builds[@]}"; do
  builds[i]=$(cd "${builds[i]}" && pwd)
  for f in spindrel spindrel_window_card; do
    [[ -x "${builds[i]}/$f" ]] || { echo "missing ${builds[i]}/$f" >&2; exit 1; }
  done
done
tool="${builds[-1]}/spindrel_window_latency"
[[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (Debian package xvfb)" >&2; exit 1; }

tmp=$(mktemp -d)
xvfb=
trap '[[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1280x1024x24 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")" SDL_VIDEO_X11_XRANDR=0

for round in $(seq "$rounds"); do
  for b in "${builds[@]}"; do
    mkdir -p "$tmp/card"
    out=$(cd "$tmp/card" && "$tool" "$b/spindrel_window_card" "$runs" "$keys") || true
    load=$(cut -d' ' -f1 /proc/loadavg)
    echo "round $round, $b (load $load):"
    echo "$out" | sed 's/^/  /'
    echo "$out" | awk -v b="$b" '
      /mode change/ {print b, "mode", $7, $10}
      /text line/ {print b, "typed", $7, $10}
      /^pictures/ {print b, "pictures", $2, $4, $12}' >>"$tmp/figures"
  done
done
echo
echo "Medians over the $rounds rounds (each round: $runs runs, $keys typed characters a run):"
for b in "${builds[@]}"; do
  awk -v b="$b" '
    function median(list, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (list[j] < list[i]) { t = list[i]; list[i] = list[j]; list[j] = t }
      return list[int((n + 1) / 2)]
    }
    $1 == b && $2 == "mode" { mm[++nm] = $3; mp[nm] = $4 }
    $1 == b && $2 == "typed" { tm[++nt] = $3; tp[nt] = $4 }
    $1 == b && $2 == "pictures" { shown += $3; late += $4; dropped += $5 }
    END {
      printf "%s\n  mode change: median %.1f ms, p90 %.1f ms\n  typed character: median %.1f ms, p90 %.1f ms\n  pictures: %d presented, %d late, %d dropped\n",
        b, median(mm, nm), median(mp, nm), median(tm, nt), median(tp, nt), shown, late, dropped }' "$tmp/figures"
done
if ((demo)); then
  echo
  echo "The whole demo in the window, answered by tests/data/answer_all.keys (a first run), --stats:"
  for b in "${builds[@]}"; do
    "$b/spindrel" --help | grep -- '--stats' >/dev/null || { echo "$b: no --stats"; continue; }
    mkdir -p "$tmp/demo" && rm -f "$tmp/demo"/*.IMG
    line=$(cd "$tmp/demo" && "$b/spindrel" --seed 1 --keys "$root/tests/data/answer_all.keys" --stats 2>&1 | tail -n 1)
    echo "$b: $line (load $(cut -d' ' -f1 /proc/loadavg))"
  done
fi
