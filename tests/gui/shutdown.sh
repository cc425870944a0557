# The ways out of qelo, each saving the settings: the quit key F12 (status
# 0), closing the window (status 0), and SIGTERM (status 2), also while a
# file panel is open (the panel ends as cancelled). The
# Interface 1 never changes the flags of standard input, before or after.
# Moving the window is remembered.
source "$(dirname "$0")/support/common.sh"
need_rom spectrum.rom
need_rom if1.rom

# Standard input is a FIFO that this shell keeps open too: the file status
# flags (O_NONBLOCK) are shared, so the hook's work can be seen from here.
mkfifo "$TMP/in"
exec 3<>"$TMP/in"
QELO_STDIN_FD=3
nonblocking() { (($(awk '/^flags:/{print $2}' /proc/$$/fdinfo/3) & 04000)); }

run_and_end() { # how, expected status
    rm -f "$SETTINGS"
    start_qelo -L "$ROMS" --scale 1 --location 120,80
    wait_text "1982 Sinclair Research Ltd" 1 || fail "$1: no ready screen"
    nonblocking && fail "$1: the Interface 1 made standard input non-blocking"
    case $1 in
    F12) keys F12 ;;
    close) "$TMP/wm_close" "$WIN" ;;
    SIGTERM) kill -TERM "$QPID" ;;
    SIGTERM-panel)
        keys F4
        wait_window "Name of snapshot to load" >/dev/null || fail "$1: no open panel"
        kill -TERM "$QPID"
        ;;
    esac
    wait_exit
    [ "$STATUS" = "$2" ] || fail "$1: exit status $STATUS, not $2"
    nonblocking && fail "$1: standard input left non-blocking"
    [ -s "$SETTINGS" ] || fail "$1: no settings file written"
    grep -q '^location=120.000000,80.000000$' "$SETTINGS" || fail "$1: location not saved"
    note "$1: status $STATUS, standard input untouched, settings saved"
}

run_and_end F12 0
run_and_end close 0
run_and_end SIGTERM 2
run_and_end SIGTERM-panel 2

# A moved window starts where it was left.
start_qelo -L "$ROMS" --scale 1 --location 120,80
xdotool windowmove "$WIN" 300 200
sleep 0.5
keys F12
wait_exit
grep -q '^location=300.000000,200.000000$' "$SETTINGS" || fail "moved window not remembered"
start_qelo
read -r _ _ x y < <(geometry)
[ "$x $y" = "300 200" ] || fail "the next start is at $x,$y"
keys F12
wait_exit
note "moving the window is remembered"
echo "PASS"
