# The context menu (right click) with About and the function-key commands,
# the About box, and the model alert of F9 switching to the +3 with a reset.
source "$(dirname "$0")/support/common.sh"
need_rom spectrum.rom
need_rom pl3-0.rom

# The one visible window of qelo other than the main window.
other_window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --pid "$QPID" 2>/dev/null | grep -vx "$WIN" | head -1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

start_qelo -L "$ROMS" --scale 2
wait_text "1982 Sinclair Research Ltd" 2 || fail "no ready screen"

# Right click: the menu's first item is About Qelo.
focus
xdotool mousemove --window "$WIN" 300 300 click 3
sleep 1
xdotool key Down Return
about=$(wait_window "About Qelo") || fail "About Qelo did not open from the menu"
focus "$about"
xdotool key Return
gone_window "About Qelo" || fail "OK did not close the About box"
note "the context menu opens About Qelo"

# The menu's Reset item (the nineteenth that can be chosen on a 48K) resets.
keys p 2 plus 2 Return
wait_text "0 OK, 0:1" 2 || fail "PRINT 2+2 did not run"
focus
xdotool mousemove --window "$WIN" 300 300 click 3
sleep 1
for _ in $(seq 19); do xdotool key Down; done
xdotool key Return
wait_text "1982 Sinclair Research Ltd" 2 || fail "the menu's Reset did not reset"
note "the context menu's Reset resets"

# F9: the model alert; its default button is the last one, +3.
keys F9
alert=$(other_window) || fail "no model alert"
shot "$TMP/alert.png" "$alert"
focus "$alert"
xdotool key Return
wait_text "+3 BASIC" 2 || fail "choosing +3 did not switch to the +3 with a reset"
note "F9 and +3 switch to the +3, which shows its menu"
keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
grep -qx "machine=3" "$SETTINGS" || fail "the model is not saved"
echo "PASS"
