#!/usr/bin/env bash
# Times the whole demo (answering every scene, a first run: no cache files)
# recorded headless as a video of a chosen size, several runs, and prints each
# run and the median as a multiple of real time, with the processor time of
# the program and its children (an encoder it runs), the file's size and, from
# builds that have --stats, the frames written.
# Several programs (comma-separated) are run in turns, one after the other,
# and their medians printed side by side, so that they meet the same load.
# Usage: bench/record_sized.sh [PROGRAM[,PROGRAM...]] [SIZE] [FILE] [RUNS] [-- OPTION...]
#   e.g. bench/record_sized.sh build/old/spindrel,build/release/spindrel 1440x1080 whole.mp4 3
#   SIZE "-" records at the format's own size; OPTIONs go to every run
#   (e.g. -- --record-quality lossless).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
programs=()
IFS=, read -r -a given <<<"${1:-$root/build/release/spindrel}"
for p in "${given[@]}"; do programs+=("$(realpath "$p")"); done
size=${2:-1440x1080}
file=${3:-whole.mp4}
runs=${4:-3}
extra=()
if [[ $# -gt 4 ]]; then
  shift 4
  [[ ${1:-} == -- ]] && shift
  extra=("$@")
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
sizeArgs=()
[[ "$size" != "-" ]] && sizeArgs=(--record-size "$size")
declare -A ratios
for i in $(seq "$runs"); do
  for p in "${programs[@]}"; do
    rm -f PLASMA.IMG MANDEL.IMG "$file"
    stats=()
    "$p" --help 2>/dev/null | grep -- '--stats' >/dev/null && stats=(--stats)
    start=$(date +%s.%N)
    /usr/bin/time -f '%U %S' -o cpu.txt "$p" --headless --seed 1 --trace --keys "$root/tests/data/answer_all.keys" \
      --record "$file" "${sizeArgs[@]}" "${extra[@]}" "${stats[@]}" 2>trace.txt
    end=$(date +%s.%N)
    virtual=$(awk '/ exit / {print $2}' trace.txt)
    frames=$(awk '/refreshes computed/ {print $(NF - 2)}' trace.txt)
    host=$(echo "$end - $start" | bc -l)
    ratio=$(echo "$virtual / $host" | bc -l)
    ratios[$p]+="$ratio "
    read -r user sys <cpu.txt
    printf '%s run %d: %.1f virtual s in %.1f s (%.2fx real time), processor %.1f s user + %.1f s system, %s MB%s; load %s\n' \
      "$p" "$i" "$virtual" "$host" "$ratio" "$user" "$sys" "$(($(stat -c %s "$file") / 1000000))" \
      "${frames:+, $frames frames}" "$(cut -d' ' -f1 /proc/loadavg)"
  done
done
for p in "${programs[@]}"; do
  median=$(printf '%s\n' ${ratios[$p]} | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf 'median: %.2fx real time  %s (%s, %s %s)\n' "$median" "$p" "$size" "$file" "${extra[*]}"
done
printf 'load average now: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
