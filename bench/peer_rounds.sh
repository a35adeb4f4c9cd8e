#!/usr/bin/env bash
# Our plug-in and the leanest peer synth (xsynth-dssi) side by side in one
# host loop (../shared/peerbench, built as its README says), interleaved
# round by round and pinned to one core: ns per voice-sample of each and the
# median of the per-round ratios (ours / peer's), per voice count.
# Usage: bench/peer_rounds.sh <peerbench> <Morva.so> [rounds] [block] [voice counts]
#   e.g. bench/peer_rounds.sh build/peerbench/peerbench build/native/Morva.so 11 512 1,4,16
# CORE (default 7) is the core both run on; SECONDS_PER_RUN (default 30) the
# seconds of audio each run renders (a few seconds of one voice take a few
# milliseconds, too short to tell from the machine's noise).
set -euo pipefail

peerbench=${1:?usage: $0 <peerbench> <Morva.so> [rounds] [block] [voice counts]}
ours=${2:?usage: $0 <peerbench> <Morva.so> [rounds] [block] [voice counts]}
rounds=${3:-7}
block=${4:-512}
scenarios=${5:-1,4,16}
core=${CORE:-7}
seconds=${SECONDS_PER_RUN:-30}
peer=/usr/lib/dssi/xsynth-dssi.so

# Our typical patch through host parameters; the peer's as close to it as it allows.
ours_args=(--set "Filter Type=0.25" --set "Filter Cutoff=0.549" --set "Filter Resonance=0.3" --set "Drive=0.4"
    vst2 "$ours")
peer_args=(--configure polyphony=16 --set "OSC1 Waveform=2" --set "OSC2 Waveform=2" --set "OSC1 Pitch=1"
    --set "OSC2 Pitch=1.005" --set "Oscillator Balance=0.5" --set "VCF Mode=1" --set "VCF Cutoff=6"
    --set "VCF Resonance=0.6" --set "EG1 Sustain Level=0.8" --set "EG2 Sustain Level=0.5"
    --set "EG2 VCF Cutoff Mod=10" dssi "$peer")

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

run() { # name args...: appends "voices ns" rows
    local name=$1
    shift
    taskset -c "$core" "$peerbench" --seconds "$seconds" --reps 3 --block "$block" --scenarios "$scenarios" "$@" \
        2> /dev/null | awk '!/^#/ { print $3, $7 }' >> "$out/$name"
}

for ((r = 0; r < rounds; ++r)); do
    run ours "${ours_args[@]}"
    run peer "${peer_args[@]}"
done

# Row i of each file is the same round and voice count.
paste -d' ' "$out/ours" "$out/peer" | awk -v block="$block" '
    { v = $1; n[v]++; o[v, n[v]] = $2; p[v, n[v]] = $4; r[v, n[v]] = $2 / $4 }
    function median(a, v, k,    i, j, t, x) {
        for (i = 1; i <= k; i++) x[i] = a[v, i]
        for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (x[j] < x[i]) { t = x[i]; x[i] = x[j]; x[j] = t }
        return k % 2 ? x[(k + 1) / 2] : (x[k / 2] + x[k / 2 + 1]) / 2
    }
    END {
        printf "%-7s %6s %12s %12s %8s\n", "voices", "block", "ours ns", "peer ns", "ratio"
        for (v in n) printf "%-7s %6d %12.2f %12.2f %8.2f\n", v, block, median(o, v, n[v]), median(p, v, n[v]), median(r, v, n[v])
    }' | sort -n
