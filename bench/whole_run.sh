#!/usr/bin/env bash
# Times a headless run of the whole demo (answering every scene) and prints
# the virtual duration, the host time and their ratio.
# Usage: bench/whole_run.sh [path/to/spindrel]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/release/spindrel}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
run() {
  local start end
  start=$(date +%s.%N)
  "$bin" --headless --seed 1 --trace --keys "$root/tests/data/answer_all.keys" 2>trace.txt
  end=$(date +%s.%N)
  virtual=$(awk '/exit/ {print $2}' trace.txt)
  host=$(echo "$end - $start" | bc -l)
  printf '%s: %.1f virtual seconds in %.2f host seconds (%.0fx real time)\n' "$1" "$virtual" "$host" \
    "$(echo "$virtual / $host" | bc -l)"
}
run "first run (computes both images)"
run "second run (reads the cache files)"
