#!/bin/sh
# The AVX2 kernels (the filter's group kernels, the oscillator's quads) run
# only where the processor has AVX2, so no other code may use AVX
# instructions: a shared inline function or template compiled into their
# source could otherwise be linked in for everyone.
# Lists every function outside the AVX2 kernels that holds a VEX-encoded
# instruction, and fails if there is one.
# Usage: avx2_code_stays_apart.sh <objdump> <binary>...
set -eu
objdump=$1
shift
status=0
for binary in "$@"; do
    found=$("$objdump" -d -C --no-show-raw-insn "$binary" | awk '
        /^[0-9a-f]+ <.*>:$/ { name = $0 }
        /\tv[a-z0-9]+ .*%[xy]mm/ && name !~ /Avx2|avx2/ { print name }' | sort -u)
    if [ -n "$found" ]; then
        echo "AVX instructions outside the AVX2 kernels in $binary:"
        echo "$found"
        status=1
    else
        echo "$binary: AVX instructions only in the AVX2 kernels"
    fi
done
exit $status
