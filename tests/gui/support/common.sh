# Shared by the GUI tests (tests/gui/*.sh): each test sources this file with
# the qelo executable as its first argument. The test re-runs itself under
# its own Xvfb server, with a private settings folder, and ends with 0
# (passed or skipped, the reason printed) or 1 (failed).
#
# Environment from ctest: QELO_BUILD_DIR, QELO_SHARED_ROMS, QELO_SOURCE_DIR.

set -u
QELO=${1:?usage: $0 path/to/qelo}
ROMS=${QELO_SHARED_ROMS:-$(dirname "$0")/../../../shared/roms}
SUPPORT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Absolute, so that tests may change the working directory.
ROMS=$(cd "$ROMS" 2>/dev/null && pwd || echo "$ROMS")
case $QELO in /*) ;; *) QELO=$PWD/$QELO ;; esac

skip() { echo "SKIP: $*"; exit 0; }
fail() {
    echo "FAIL: $*"
    [ -f "${TMP:-/nonexistent}/stderr" ] && sed 's/^/  qelo: /' "$TMP/stderr"
    exit 1
}
note() { echo "  $*"; }

for tool in xvfb-run xdotool import convert xwininfo python3 cc; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$QELO" ] || fail "no executable at $QELO"

if [ -z "${QELO_GUI_XVFB:-}" ]; then
    export QELO_GUI_XVFB=1
    exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" "$@"
fi

TMP=$(mktemp -d)
QPID=
cleanup() {
    [ -n "$QPID" ] && kill -0 "$QPID" 2>/dev/null && kill -KILL "$QPID" 2>/dev/null
    rm -rf "$TMP"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$TMP/config XDG_CONFIG_DIRS=$TMP/xdg
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS"
SETTINGS=$XDG_CONFIG_HOME/Qelo_settings

cc -o "$TMP/wm_close" "$SUPPORT/wm_close.c" -lX11 2>"$TMP/cc.log" ||
    skip "cannot build the close helper (libX11 headers missing?)"

need_rom() { [ -f "$ROMS/$1" ] || skip "original ROM $1 not found in $ROMS"; }

# Starts qelo with the arguments (standard input a duplicate of descriptor
# $QELO_STDIN_FD when set, else /dev/null) and waits for its window: sets
# QPID and WIN.
start_qelo() {
    if [ -n "${QELO_STDIN_FD:-}" ]; then
        "$QELO" "$@" <&"$QELO_STDIN_FD" >"$TMP/stdout" 2>"$TMP/stderr" &
    else
        "$QELO" "$@" </dev/null >"$TMP/stdout" 2>"$TMP/stderr" &
    fi
    QPID=$!
    WIN=
    for _ in $(seq 100); do
        WIN=$(xdotool search --onlyvisible --pid "$QPID" 2>/dev/null | head -1)
        [ -n "$WIN" ] && break
        kill -0 "$QPID" 2>/dev/null || fail "qelo ended before its window appeared"
        sleep 0.1
    done
    [ -n "$WIN" ] || fail "no window appeared"
}

# Waits for the window of another title to appear; prints its id.
wait_window() {
    local title=$1 id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

gone_window() {
    for _ in $(seq 100); do
        [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ] && return 0
        sleep 0.1
    done
    return 1
}

geometry() { xwininfo -id "${1:-$WIN}" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print w, h, x, y}'; }

shot() { import -window "${2:-$WIN}" "$1"; }

# The colour at a point of a screenshot as RRGGBB.
pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tail -1; }

# The Spectrum screen of a screenshot as 24 lines of text (48K character set).
screen_text() {
    local png=$1 scale=$2 rom=${3:-$ROMS/spectrum.rom} w h
    read -r w h < <(convert "$png" -format '%w %h' info:)
    convert "$png" -depth 8 "rgb:$TMP/shot.rgb"
    python3 "$SUPPORT/screen_text.py" "$TMP/shot.rgb" "$w" "$h" "$scale" "$rom"
}

# Waits until the screen shows the text (default 20 s); false on time-out.
wait_text() {
    local text=$1 scale=${2:-1} limit=${3:-200}
    for _ in $(seq "$limit"); do
        shot "$TMP/wait.png"
        screen_text "$TMP/wait.png" "$scale" | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    return 1
}

focus() { xdotool windowfocus --sync "${1:-$WIN}" 2>/dev/null || xdotool windowfocus "${1:-$WIN}"; }

# Presses keys in the main window, one after the other.
keys() {
    focus
    for k in "$@"; do
        xdotool key --delay 60 "$k"
        sleep 0.15
    done
}

# Waits for qelo to end (default 20 s): sets STATUS, or fails.
wait_exit() {
    local limit=${1:-200}
    for _ in $(seq "$limit"); do
        if ! kill -0 "$QPID" 2>/dev/null; then
            wait "$QPID"
            STATUS=$?
            QPID=
            return 0
        fi
        sleep 0.1
    done
    fail "qelo did not end"
}
