#!/usr/bin/env bash
# Runs a Windows test program under Wine: wine <program> [arguments].
# Wine's teardown of a program that has just ended now and then dies of a
# segmentation fault after the program printed its result (about one run in
# 150 of the shortest test program on a busy machine; never within a test).
# Such a run, and only such a run (its last line says every test passed,
# then the signal), runs once more; any other failure stands.
set -uo pipefail

log=$(mktemp)
trap 'rm -f "$log"' EXIT
wine "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
readonly kSegmentationFault=139 # 128 + SIGSEGV
if [ "$status" -eq "$kSegmentationFault" ] && tail -n 1 "$log" | grep -q '^\[  PASSED  \]'; then
    echo "wine died at exit after every test had passed: running the program once more"
    wine "$@"
    status=$?
fi
exit "$status"
