#!/usr/bin/env bash
# Instructions per voice-sample (idle: per sample) of the plug-in benchmark's
# cases under callgrind, per block size (stable on a shared machine, unlike
# wall-clock figures). Counts only the timed renders (timeRender), warm-up
# blocks included.
# Usage: bench/callgrind_plugin.sh <bench_plugin executable> [seconds] [plug-in library]
set -euo pipefail

bench=${1:?usage: $0 <bench_plugin> [seconds] [plug-in library]}
seconds=${2:-0.5}
library=${3:-}

# As in PluginBench.cpp: 3 runs, each 8 x 512 warm-up frames and the timed
# frames (idle: ten times the seconds), 16 voices (idle: per sample).
runs=3
warm=$((8 * 512))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for run in typical:512 typical:64 all:512 all:64 idle:32 idle:64 idle:512; do
    c=${run%:*}
    block=${run#*:}
    file="$out/$c-$block.out"
    valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect='*timeRender*' \
        "$bench" "$seconds" "$c" "$block" $library > /dev/null 2>&1
    total=$(callgrind_annotate "$file" 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    awk -v c="$c" -v b="$block" -v total="$total" -v s="$seconds" -v runs="$runs" -v warm="$warm" 'BEGIN {
        voices = c == "idle" ? 1 : 16
        frames = int((c == "idle" ? 10 * s : s) * 44100)
        printf "%-8s %3d-frame blocks %9.2f instructions per %s\n", c, b, total / (runs * (frames + warm) * voices),
            c == "idle" ? "sample" : "voice-sample"
    }'
done
