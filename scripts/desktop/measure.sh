#!/usr/bin/env bash
# Measures qelo's cost on the desktop under Xvfb with /usr/bin/time -v:
# CPU seconds and peak resident memory over a run of SECONDS (default 30) at
# scale 3, first with the 48K idling at its prompt, then with a program that
# rewrites the whole screen every frame (churn.asm, loaded as an SNA), then,
# when the ROM folder has the 128K ROMs, with AY music and the beeper on such
# a busy screen (tools/qelo-bench/music.asm from `busy`, as a 128K SNA), its
# sound played on SDL's dummy audio device (SDL_AUDIODRIVER picks another).
# Usage: scripts/desktop/measure.sh path/to/qelo [ROM folder] [SECONDS]
set -euo pipefail
qelo=$(realpath "${1:?usage: $0 path/to/qelo [ROM folder] [seconds]}")
roms=${2:-}
seconds=${3:-30}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pasmo "$here/churn.asm" "$work/churn.bin"
python3 - "$work/churn.bin" "$work/churn.sna" <<'PY'
import struct, sys
code = open(sys.argv[1], "rb").read()
ram = bytearray(49152)
ram[0x8000 - 0x4000:0x8000 - 0x4000 + len(code)] = code
for a in range(0x9000, 0x9101):          # the IM 2 table: every vector 0x9191
    ram[a - 0x4000] = 0x91
sp = 0x7F00
ram[sp - 0x4000:sp - 0x4000 + 2] = struct.pack("<H", 0x8000)  # PC, popped on load
for a in range(0x5800, 0x5B00):          # black ink on white paper
    ram[a - 0x4000] = 0x38
header = struct.pack("<B7HHHBBHHBB", 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x5C3A, 0, 0, 0, 0, sp, 1, 7)
assert len(header) == 27
open(sys.argv[2], "wb").write(header + bytes(ram))
PY

# The music program as a 128K SNA: banks 5, 2 and 0 (at 0xC000), PC, port
# 0x7FFD (ROM 1, bank 0), then banks 1, 3, 4, 6 and 7.
pasmo "$here/../../tools/qelo-bench/music.asm" "$work/music.bin" "$work/music.sym"
python3 - "$work/music.bin" "$work/music.sym" "$work/music.sna" <<'PY'
import re, struct, sys
code = open(sys.argv[1], "rb").read()
symbols = dict(re.findall(r"^(\w+)\s+EQU\s+0?([0-9A-F]+)H", open(sys.argv[2]).read(), re.M))
busy = int(symbols["busy"], 16)
ram = bytearray(49152)
ram[0x8000 - 0x4000:0x8000 - 0x4000 + len(code)] = code
for a in range(0x5800, 0x5B00):
    ram[a - 0x4000] = 0x38
header = struct.pack("<B7HHHBBHHBB", 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x5C3A, 0, 0, 0, 0, 0x7F00, 1, 7)
extra = struct.pack("<HBB", busy, 0x10, 0)
open(sys.argv[3], "wb").write(header + bytes(ram) + extra + bytes(5 * 16384))
PY

run() { # label, qelo arguments...
    local label=$1
    shift
    export XDG_CONFIG_HOME=$work/config-$label
    mkdir -p "$XDG_CONFIG_HOME"
    xvfb-run -a -s "-screen 0 1600x1200x24" \
        /usr/bin/time -v -o "$work/$label.time" timeout -s TERM "$seconds" "$qelo" "$@" \
        </dev/null >/dev/null 2>&1 || true
    awk -v l="$label" '/User time/{u=$4} /System time/{s=$4} /Maximum resident/{m=$6}
        END{printf "%-8s cpu %.2f s (user %.2f, system %.2f) = %.2f%% of one core, peak RSS %.1f MB\n",
            l, u+s, u, s, 100*(u+s)/'"$seconds"', m/1024}' "$work/$label.time"
}

args=(--scale 3)
[ -n "$roms" ] && args+=(-L "$roms")
run idle "${args[@]}"
run churn "${args[@]}" "$work/churn.sna"
if [ -n "$roms" ] && [ -f "$roms/128-0.rom" ] && [ -f "$roms/128-1.rom" ]; then
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} run music "${args[@]}" --sound true "$work/music.sna"
fi
