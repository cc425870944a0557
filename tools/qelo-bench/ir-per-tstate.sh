#!/usr/bin/env bash
# Host instructions per emulated T-state of the qelo-bench workloads, as
# counted by valgrind's callgrind (repeatable, unlike seconds). Each workload
# runs in qelo-run twice, for its set-up frames alone and for those plus N
# more, with the options qelo-bench gives it; the difference of the two
# instruction counts is divided by the difference of the T-states the two
# runs report (--run-stats), so each model counts with its own frame (the
# 48K's 69,888 T-states, the 128K's 70,908).
#
#   tools/qelo-bench/ir-per-tstate.sh BUILD_DIR [N] [ORIGINAL_48K_ROM] [WORKLOAD...]
#
# The workloads are idle, basic and mix by default; sound (the 128K's AY
# music and beeper) too when named. basic needs the original 48K ROM
# (default ../shared/roms), sound the original 128K ROMs beside it.
set -euo pipefail

build=$(cd "${1:?usage: $0 BUILD_DIR [N] [ROM] [WORKLOAD...]}" && pwd)
frames=${2:-300}
rom=${3:-$(dirname "$0")/../../../shared/roms/spectrum.rom}
shift $(($# < 3 ? $# : 3))
workloads=("$@")
[ ${#workloads[@]} -gt 0 ] || workloads=(idle basic mix)
setup=250
run=("$build/qelo-run" --run-fast --run-stats --if1 false --joystick false)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

count() { # frames, options...: "instructions T-states" of a whole qelo-run
    local n=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "${run[@]}" --run-frames "$n" "$@" \
        2>&1 >/dev/null | awk '/Collected :/ { ir = $NF } /^T-states: / { t = $2 }
                              END { if (ir == "" || t == "") exit 1; print ir, t }'
}

measure() { # name, options...
    local name=$1
    shift
    local a b
    a=$(count "$setup" "$@") || { echo "$name   (qelo-run failed)"; return; }
    b=$(count $((setup + frames)) "$@") || { echo "$name   (qelo-run failed)"; return; }
    awk -v name="$name" -v a="$a" -v b="$b" 'BEGIN {
        split(a, x, " "); split(b, y, " "); ir = y[1] - x[1]; t = y[2] - x[2]
        printf "%-6s %12d Ir over %d T-states: %.2f Ir per T-state\n", name, ir, t, ir / t }'
}

for w in "${workloads[@]}"; do
    case $w in
    idle) measure idle ;;
    basic)
        if [ -f "$rom" ]; then
            measure basic --rom48 "$rom" --tapFormat true --run-hold 4 --run-keys 'j""\n' \
                --run-answer "$build/lib/qelo-bench-basic.tap"
        else
            echo "basic  (skipped: no original 48K ROM at $rom)"
        fi
        ;;
    mix) measure mix "$build/lib/qelo-bench-mix.sna" ;;
    sound)
        roms=$(dirname "$rom")
        if [ -f "$roms/128-0.rom" ] && [ -f "$roms/128-1.rom" ]; then
            measure sound --machine 128 -L "$roms" --tapFormat true --run-keys '\n' \
                --run-answer "$build/lib/qelo-bench-sound.tap" --run-wav "$scratch/sound.wav"
        else
            echo "sound  (skipped: no original 128K ROMs in $roms)"
        fi
        ;;
    *) echo "$0: no workload \"$w\" (idle, basic, mix, sound)" >&2 && exit 2 ;;
    esac
done
