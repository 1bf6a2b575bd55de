#!/usr/bin/env bash
# Times the whole demo (answering every scene) recorded headless as a video of
# a chosen size, several runs, and prints each run and the median as a
# multiple of real time, with the processor time of the program and ffmpeg.
# Usage: bench/record_sized.sh [path/to/spindrel] [SIZE] [FILE] [RUNS]
#   e.g. bench/record_sized.sh build/release/spindrel 1440x1080 whole.mp4 3
#   SIZE "-" records at the format's own size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/release/spindrel}")
size=${2:-1440x1080}
file=${3:-whole.mp4}
runs=${4:-3}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
sizeArgs=()
[ "$size" != "-" ] && sizeArgs=(--record-size "$size")
ratios=()
for i in $(seq "$runs"); do
  rm -f PLASMA.IMG MANDEL.IMG "$file"
  start=$(date +%s.%N)
  /usr/bin/time -f '%U %S' -o cpu.txt "$bin" --headless --seed 1 --trace --keys "$root/tests/data/answer_all.keys" \
    --record "$file" "${sizeArgs[@]}" 2>trace.txt
  end=$(date +%s.%N)
  virtual=$(awk '/ exit / {print $2}' trace.txt)
  host=$(echo "$end - $start" | bc -l)
  ratio=$(echo "$virtual / $host" | bc -l)
  ratios+=("$ratio")
  read -r user sys <cpu.txt
  printf 'run %d: %.1f virtual s in %.1f s (%.2fx real time), processor %.1f s user + %.1f s system, %s MB\n' \
    "$i" "$virtual" "$host" "$ratio" "$user" "$sys" "$(($(stat -c %s "$file") / 1000000))"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf 'median: %.2fx real time (%s, %s); load average now: %s\n' "$median" "$size" "$file" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"
