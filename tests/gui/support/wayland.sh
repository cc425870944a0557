# Shared by the GUI tests that run qelo on Wayland (tests/gui/wayland_*.sh),
# sourced after common.sh with the qelo executable as first argument.
#
# Inside the test's Xvfb server this starts a Weston compositor of its own
# (Debian's weston, the X11 backend: its output is one X window the size of
# the screen, and xdotool's keys and pointer reach it as a seat's keyboard
# and pointer), on a private socket in a private XDG_RUNTIME_DIR. qelo then
# runs as a Wayland client only: GDK_BACKEND=wayland and no DISPLAY. What the
# compositor shows is read from screenshots of its output; what qelo asks of
# the compositor (title, full screen) from the protocol log of the client
# side (WAYLAND_DEBUG), since Wayland tells no other client about windows.
#
# Weston's headless backend would do without Xvfb, but it has no seat: no
# keyboard or pointer at all (GTK then complains once at start-up, and the
# window still runs, as tests/gui/wayland_window.sh checks).

command -v weston >/dev/null || skip "weston is not installed (a Wayland compositor)"

# The compositor's output, smaller than the X screen: the pointer enters it
# from outside, which is when the compositor starts to follow it.
SCREEN_W=1400 SCREEN_H=1000
export XDG_RUNTIME_DIR=$TMP/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No panel and a plain background that no picture of qelo's has.
cat >"$TMP/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
panel-position=none
animation=none
close-animation=none
startup-animation=none
focus-animation=none
background-color=0xff103050
locking=false
INI
WESTON_LOG=$TMP/weston.log
weston --backend=x11-backend.so --use-pixman --width=$SCREEN_W --height=$SCREEN_H \
    --socket=qelo-test --config="$TMP/weston.ini" --log="$WESTON_LOG" </dev/null >/dev/null 2>&1 &
WPID=$!
cleanup_wayland() {
    cleanup
    kill -TERM "$WPID" 2>/dev/null
    wait "$WPID" 2>/dev/null
}
trap cleanup_wayland EXIT
export WAYLAND_DISPLAY=qelo-test
OUTPUT=
for _ in $(seq 100); do
    OUTPUT=$(xwininfo -root -tree | awk '/"Weston Compositor/ {print $1; exit}')
    [ -n "$OUTPUT" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
    kill -0 "$WPID" 2>/dev/null || skip "weston did not start: $(tail -3 "$WESTON_LOG" 2>/dev/null)"
    sleep 0.1
done
xdotool mousemove $((SCREEN_W + 50)) $((SCREEN_H + 50)) sleep 0.2 mousemove 10 10
[ -n "$OUTPUT" ] || fail "weston's output window did not appear: $(tail -5 "$WESTON_LOG")"
# The file chooser keeps its settings in memory (no session bus here).
export GSETTINGS_BACKEND=memory

# A screenshot of everything the compositor shows.
wl_shot() { import -window "$OUTPUT" "$1"; }

# "W H X Y" of the smallest rectangle holding every pixel of a colour
# (RRGGBB) in a screenshot; nothing when no pixel has it. (The frame of
# black keeps the rest from counting as background.)
box_of() {
    convert "$1" -fill black +opaque "#$2" -bordercolor black -border 1 -format '%@' info: 2>/dev/null |
        tr 'x+' '  ' | awk '$1 > 0 { print $1, $2, $3 - 1, $4 - 1 }'
}

# Waits until a colour covers a rectangle of this size ("W H"): sets BOX to
# "W H X Y"; false on time-out (default 20 s).
wait_box() {
    local colour=$1 size=$2 limit=${3:-200}
    for _ in $(seq "$limit"); do
        wl_shot "$TMP/wait.png"
        BOX=$(box_of "$TMP/wait.png" "$colour")
        [ "${BOX% * *}" = "$size" ] && return 0
        sleep 0.1
    done
    return 1
}

# Drags with the left button held from one point to another, in steps.
drag() { # x0 y0 x1 y1
    xdotool mousemove $(($1 - 1)) $(($2 - 1)) sleep 0.3 mousemove "$1" "$2" sleep 0.2 mousedown 1 sleep 0.3
    local i
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8)) sleep 0.15
    done
    xdotool sleep 0.4 mouseup 1
}

# Moves the window whose content is a box of this colour and size by its
# title bar, so that the content's upper left corner comes to x, y (within
# a few pixels): sets BOX, or fails.
move_window() { # colour "W H" x y
    wait_box "$1" "$2" || fail "no $2 window of #$1 to move (${BOX:-none})"
    local bx by
    read -r _ _ bx by <<<"$BOX"
    drag $((bx + 60)) $((by - 15)) $(($3 + 60)) $(($4 - 15))
    for _ in $(seq 20); do
        wait_box "$1" "$2" 10 && read -r _ _ bx by <<<"$BOX" &&
            [ $((bx - $3)) -ge -3 ] && [ $((bx - $3)) -le 3 ] && [ $((by - $4)) -ge -3 ] && [ $((by - $4)) -le 3 ] &&
            return 0
    done
    fail "the window of #$1 did not move to $3,$4 (${BOX:-none})"
}

# Starts qelo as a Wayland client with the arguments (its protocol log in
# $TMP/stderr with its messages) and waits for its first frame.
start_wl_qelo() {
    env -u DISPLAY GDK_BACKEND=wayland WAYLAND_DEBUG=client "$QELO" "$@" \
        </dev/null >"$TMP/stdout" 2>"$TMP/stderr" &
    QPID=$!
    for _ in $(seq 100); do
        grep -q 'xdg_toplevel@[0-9]*\.set_title' "$TMP/stderr" && grep -q 'wl_surface@[0-9]*\.commit' "$TMP/stderr" && return 0
        kill -0 "$QPID" 2>/dev/null || fail "qelo ended before its window appeared"
        sleep 0.1
    done
    fail "no window appeared"
}

# The title qelo last gave its main window (the first toplevel it made).
wl_title() {
    local id
    id=$(grep -o -m1 'get_toplevel(new id xdg_toplevel@[0-9]*' "$TMP/stderr" | sed 's/.*@//')
    grep -o "xdg_toplevel@$id\.set_title(\"[^\"]*\")" "$TMP/stderr" | tail -1 |
        sed 's/.*set_title("\(.*\)")/\1/'
}

# Waits until qelo gives a window this title (default 20 s); false on time-out.
wait_toplevel() {
    for _ in $(seq "${2:-200}"); do
        grep -qF "set_title(\"$1\")" "$TMP/stderr" && return 0
        sleep 0.1
    done
    return 1
}

# qelo's messages without the protocol log.
messages() { grep -v -E '^\[ *[0-9]+\.[0-9]+\] |^ *->' "$TMP/stderr"; }

# Presses keys (xdotool names) on the compositor's keyboard: they go to the
# window that has its focus.
wl_keys() {
    xdotool windowfocus "$OUTPUT" 2>/dev/null
    for k in "$@"; do
        xdotool key --delay 60 "$k"
        sleep 0.15
    done
}
