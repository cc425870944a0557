#!/usr/bin/env bash
# Host instructions per emulated T-state of the qelo-bench workloads, as
# counted by valgrind's callgrind (repeatable, unlike seconds). Each workload
# runs in qelo-run twice, for its set-up frames alone and for those plus N
# more, with the options qelo-bench gives it; the difference of the two
# instruction counts is divided by the N frames' T-states (312 lines of 224).
#
#   tools/qelo-bench/ir-per-tstate.sh BUILD_DIR [N] [ORIGINAL_48K_ROM]
#
# The basic workload needs the original 48K ROM (default ../shared/roms).
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [N] [ROM]}" && pwd)
frames=${2:-300}
rom=${3:-$(dirname "$0")/../../../shared/roms/spectrum.rom}
setup=250
run=("$build/qelo-run" --run-fast --if1 false --joystick false)

count() { # frames, options...: the instructions of a whole qelo-run
    local n=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "${run[@]}" --run-frames "$n" "$@" \
        2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

measure() { # name, options...
    local name=$1
    shift
    local a b
    a=$(count "$setup" "$@")
    b=$(count $((setup + frames)) "$@")
    awk -v name="$name" -v a="$a" -v b="$b" -v f="$frames" \
        'BEGIN { t = f * 312 * 224; printf "%-6s %12d Ir over %d T-states: %.2f Ir per T-state\n", name, b - a, t, (b - a) / t }'
}

measure idle
if [ -f "$rom" ]; then
    measure basic --rom48 "$rom" --tapFormat true --run-hold 4 --run-keys 'j""\n' \
        --run-answer "$build/lib/qelo-bench-basic.tap"
else
    echo "basic  (skipped: no original 48K ROM at $rom)"
fi
measure mix "$build/lib/qelo-bench-mix.sna"
