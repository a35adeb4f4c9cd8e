#!/usr/bin/env bash
# Instructions per voice-sample (idle: per sample) of the plug-in benchmark's
# cases under callgrind, per block size (stable on a shared machine, unlike
# wall-clock figures). Counts only the timed renders (timeRender), warm-up
# blocks included.
# Usage: bench/callgrind_plugin.sh <bench_plugin executable> [seconds] [plug-in library] [runs...]
# A run is case:block or case:block:voices (default: every row of bench_plugin).
set -euo pipefail

bench=${1:?usage: $0 <bench_plugin> [seconds] [plug-in library] [runs...]}
seconds=${2:-0.5}
library=${3:-}
shift $(($# >= 3 ? 3 : $#))
runs_list=("$@")
[ ${#runs_list[@]} -eq 0 ] && runs_list=(typical:512 typical:64 typical:32 typical:16 typical:512:4 typical:64:4
    typical:512:1 typical:64:1 all:512 all:64 idle:32 idle:64 idle:512)

# As in PluginBench.cpp: 3 runs, each 8 x 512 warm-up frames and the timed
# frames (idle: ten times the seconds), 16 voices unless the run names
# another count (idle: per sample).
runs=3
warm=$((8 * 512))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for run in "${runs_list[@]}"; do
    IFS=: read -r c block voices <<< "$run"
    [ -z "$voices" ] && voices=$([ "$c" = idle ] && echo 0 || echo 16)
    file="$out/$c-$block-$voices.out"
    valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect='*timeRender*' \
        "$bench" "$seconds" "$c" "$block" "$library" "$voices" > /dev/null 2>&1
    total=$(callgrind_annotate "$file" 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    awk -v c="$c" -v b="$block" -v v="$voices" -v total="$total" -v s="$seconds" -v runs="$runs" -v warm="$warm" 'BEGIN {
        frames = int((c == "idle" ? 10 * s : s) * 44100)
        printf "%-8s %2d voices, %3d-frame blocks %9.2f instructions per %s\n", c, v, b,
            total / (runs * (frames + warm) * (v > 0 ? v : 1)), (v > 0 ? "voice-sample" : "sample")
    }'
done
