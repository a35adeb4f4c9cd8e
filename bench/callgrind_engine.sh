#!/usr/bin/env bash
# Instructions per voice-sample of the engine benchmark's cases under
# callgrind (stable on a shared machine, unlike wall-clock figures).
# Counts only the timed renders (timeRender), warm-up blocks included;
# noteon: instructions per block that starts a 16-note chord (timeChordBlock).
# Usage: bench/callgrind_engine.sh <bench_engine executable> [seconds] [cases...]
# A case may name a voice count and a host block as bench_engine takes them
# (typical:1, typical:16:32).
# FILTER_SET=sse2 (or avx2) chooses the filter kernels' instruction set.
set -euo pipefail

bench=${1:?usage: $0 <bench_engine> [seconds] [typical[:voices[:block]]|all[:voices[:block]]|idle|noteon ...]}
seconds=${2:-0.5}
shift $(($# >= 2 ? 2 : $#))
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=(typical all idle noteon)

# As in EngineBench.cpp: 3 runs, each 8 warm-up blocks of 512 frames and the
# timed frames (idle: ten times the seconds), 16 voices unless the case
# names another count (idle: per sample).
runs=3
warm=$((8 * 512))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for c in "${cases[@]}"; do
    file="$out/${c//:/-}.out"
    if [ "$c" = noteon ]; then
        valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect='*timeChordBlock*' \
            "$bench" "$seconds" "$c" ${FILTER_SET:+"$FILTER_SET"} > "$out/$c.txt" 2>&1
        total=$(callgrind_annotate "$file" 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
        blocks=$(awk '/^chord blocks/ { print $3 }' "$out/$c.txt")
        awk -v total="$total" -v blocks="$blocks" 'BEGIN {
            printf "%-8s %9.0f instructions per 16-note chord block (64 frames)\n", "noteon", total / blocks
        }'
        continue
    fi
    valgrind --tool=callgrind --callgrind-out-file="$file" --toggle-collect='*timeRender*' \
        "$bench" "$seconds" "$c" ${FILTER_SET:+"$FILTER_SET"} > /dev/null 2>&1
    total=$(callgrind_annotate "$file" 2> /dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }')
    name=${c%%:*}
    voices=16
    [[ $c == *:* ]] && voices=$(cut -d: -f2 <<< "$c")
    [ "$name" = idle ] && voices=1
    awk -v c="$c" -v name="$name" -v voices="$voices" -v total="$total" -v s="$seconds" -v runs="$runs" \
        -v warm="$warm" 'BEGIN {
        frames = int((name == "idle" ? 10 * s : s) * 44100)
        printf "%-12s %9.1f instructions per %s\n", c, total / (runs * (frames + warm) * voices),
            name == "idle" ? "sample" : "voice-sample"
    }'
done
