#!/usr/bin/env bash
# Measures qelo's cost on the desktop under a private Xvfb (1920 x 1080, with
# openbox when installed) with /usr/bin/time -v: CPU of qelo and of the X
# server, peak resident memory, the real frame rate (the figure a verbose
# run prints at the end) and the time until the window is mapped, over a run
# of SECONDS (default 30) at scale 3: the 48K idling at its prompt, a program
# that rewrites the whole screen every frame (churn.asm, loaded as an SNA) in
# the window and full screen, the 48K at 2x speed (F6), the 128K idling, then, when the ROM folder has
# the 128K ROMs, with AY music and the beeper on such
# a busy screen (tools/qelo-bench/music.asm from `busy`, as a 128K SNA), its
# sound played on SDL's dummy audio device (SDL_AUDIODRIVER picks another).
#
# Start-up is measured in two parts: the process's loading before main (the
# shared libraries, relocation, static initialisers), as the mean wall time
# of `qelo --version`, which ends in main; and our own start-up, from main to
# the main window mapped, as the program itself reports it in a verbose run
# ("window mapped N ms after start-up began"). "seen" is the time until
# xdotool first finds the window, polling: process start, polling and a
# loaded machine included. For comparison the same runs measure the GTK floor
# (gtkfloor.c: gtk_init and one window of the same size, nothing else) and
# qelo with --sound false (no audio device: SDL's audio libraries not loaded).
# Usage: scripts/desktop/measure.sh path/to/qelo [ROM folder] [SECONDS]
set -euo pipefail
qelo=$(realpath "${1:?usage: $0 path/to/qelo [ROM folder] [seconds]}")
roms=${2:-}
seconds=${3:-30}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pasmo "$here/churn.asm" "$work/churn.bin"
floor=
if command -v cc >/dev/null && pkg-config --exists gtk+-3.0 &&
    cc -O2 -o "$work/gtkfloor" "$here/gtkfloor.c" $(pkg-config --cflags --libs gtk+-3.0) 2>/dev/null; then
    floor=$work/gtkfloor
fi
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

# One private X server (1920 x 1080) with a window manager for every run, so
# that its CPU time can be counted with ours and full screen means 1920 x 1080.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display
sleep 1
command -v openbox >/dev/null && { openbox >/dev/null 2>&1 & sleep 1; }
ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; } # user + system ticks

run() { # label, key pressed once mapped (no: none), qelo arguments...
    local label=$1 full=$2
    shift 2
    run_program "$qelo" "$label" "$full" "$@"
}

run_program() { # program, label, key pressed once mapped (no: none), arguments...
    local program=$1 label=$2 key=$3
    shift 3
    export XDG_CONFIG_HOME=$work/config-$label QELO_VERBOSE=1
    mkdir -p "$XDG_CONFIG_HOME"
    local x0 start mapped win pid
    x0=$(cpu_of $xpid)
    start=$(date +%s%N)
    /usr/bin/time -v -o "$work/$label.time" timeout -s TERM "$seconds" "$program" "$@" \
        </dev/null >/dev/null 2>"$work/$label.err" &
    local tpid=$! # time, then timeout, then qelo
    for _ in $(seq 2000); do
        pid=$(pgrep -P "$(pgrep -P $tpid || echo 0)" || true)
        win=
        [ -n "$pid" ] && win=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
        [ -n "$win" ] && break
        sleep 0.002
    done
    mapped=$((($(date +%s%N) - start) / 1000000))
    if [ "$key" != no ] && [ -n "$win" ]; then
        sleep 0.5
        xdotool windowactivate --sync "$win" key "$key" 2>/dev/null || true
    fi
    wait "$tpid" || true
    local xcpu=$(($(cpu_of $xpid) - x0))
    local fps
    fps=$(sed -n 's/.*: \([0-9.]*\) frames a second/\1/p' "$work/$label.err" | tail -1)
    local own
    own=$(sed -n 's/.*window mapped \([0-9.]*\) ms after start-up began/\1/p' "$work/$label.err" | head -1)
    awk -v l="$label" -v x="$xcpu" -v t="$ticks" -v f="${fps:-?}" -v m="$mapped" -v o="${own:-?}" \
        '/User time/{u=$4} /System time/{s=$4} /Maximum resident/{r=$6}
        END{printf "%-12s qelo %.2f%% + X server %.2f%% = %.2f%% of one core, peak RSS %.1f MB, %s frames/s, mapped %s ms after main (seen after %d ms)\n",
            l, 100*(u+s)/'"$seconds"', 100*x/t/'"$seconds"', 100*(u+s)/'"$seconds"' + 100*x/t/'"$seconds"', r/1024, f, o, m}' \
        "$work/$label.time"
}

# Loading before main: the mean of 20 runs of --version.
t0=$(date +%s%N)
for _ in $(seq 20); do "$qelo" --version >/dev/null 2>&1; done
echo "before main: $((($(date +%s%N) - t0) / 20000)) us a start (qelo --version, mean of 20)"

args=(--scale 3 --location 0,0)
[ -n "$roms" ] && args+=(-L "$roms")
[ -n "$floor" ] && run_program "$floor" gtk-floor no
run idle no "${args[@]}"
run idle-silent no "${args[@]}" --sound false
run churn no "${args[@]}" "$work/churn.sna"
run churn-full ctrl+F11 "${args[@]}" "$work/churn.sna"
# F6 once: 2x speed; the frame rate printed counts from the change of speed.
run speed-2x F6 "${args[@]}"
run 128-idle no "${args[@]}" --machine 128
if [ -n "$roms" ] && [ -f "$roms/128-0.rom" ] && [ -f "$roms/128-1.rom" ]; then
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} run music no "${args[@]}" --sound true "$work/music.sna"
fi
