# The keyboard picture window: F1 shows it at kbdLocation with the picture's
# own size and the picture in it, the focus and the typing stay with the
# main window, resizing stretches the picture, F1 hides it, closing it only
# hides it, and the settings file keeps kbdShown, kbdLocation and kbdSize
# for the next start.
source "$(dirname "$0")/support/common.sh"

KBD_TITLE="ZX Spectrum Keyboard"
PICTURE=$(dirname "$QELO")/lib/ZXKeyboard.tiff
[ -f "$PICTURE" ] || skip "no keyboard picture at $PICTURE (pangocairo missing at build time?)"
read -r PW PH < <(convert "$PICTURE" -format '%w %h' info:)
convert "$PICTURE" "$TMP/picture.png"

# The picture's pixel at (x, y) of the picture scaled to w x h, the way the
# window stretches it (each window pixel shows the picture pixel its left
# top corner falls on).
stretched() { pixel "$TMP/picture.png" $(($1 * PW / $3)) $(($2 * PH / $4)); }

# The original ROM makes typing visible; the free ROM serves otherwise.
ROMARGS=(--if1 off)
[ -f "$ROMS/spectrum.rom" ] && ROMARGS+=(--rom48 "$ROMS/spectrum.rom")

wait_geometry() { # window, "w h x y"
    for _ in $(seq 100); do
        [ "$(geometry "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# --- first start, no settings file: F1 shows it at 300,300 with the picture ---
start_qelo "${ROMARGS[@]}" --scale 1 --location 20,20
# The pointer away from the keyboard window, whose tooltip would cover the picture.
xdotool mousemove 0 0
sleep 1
xdotool search --onlyvisible --name "^$KBD_TITLE\$" >/dev/null && fail "shown before F1"
keys F1
KW=$(wait_window "$KBD_TITLE") || fail "F1 did not show the keyboard window"
wait_geometry "$KW" "$PW $PH 300 300" ||
    fail "keyboard window is $(geometry "$KW"), not the picture's $PW x $PH at 300,300"
note "F1 shows it: ${PW}x$PH at 300,300"
sleep 0.5
[ "$(xdotool getwindowfocus)" = "$WIN" ] || fail "the keyboard window took the focus"
# What it tells a window manager: never give it the focus; a utility window.
xprop -id "$KW" WM_HINTS | grep -q "accepts input or input focus: False" ||
    fail "the keyboard window does not refuse the input focus"
xprop -id "$KW" _NET_WM_WINDOW_TYPE | grep -q "_NET_WM_WINDOW_TYPE_UTILITY" ||
    fail "the keyboard window is not a utility window"
shot "$TMP/kbd.png" "$KW"
diff=$(compare -metric AE "$TMP/kbd.png" "$TMP/picture.png" null: 2>&1)
[ "$diff" = 0 ] || fail "the window does not show the picture ($diff pixels differ)"
note "it shows the picture pixel for pixel and leaves the focus with the main window"

if [ -f "$ROMS/spectrum.rom" ]; then
    wait_text "1982 Sinclair Research Ltd" 1 || fail "no ready screen"
    xdotool key --delay 60 p
    sleep 0.15
    xdotool key --delay 60 1
    wait_text "PRINT 1" 1 || fail "typing with the keyboard window shown did not reach the emulator"
    note "typing still reaches the emulator"
else
    note "(typing not checked: original ROM spectrum.rom not found in $ROMS)"
fi

# --- resizing stretches the picture and is remembered; moving too ---
W2=$((PW / 2)) H2=$((PH * 3 / 4))
xdotool windowsize "$KW" "$W2" "$H2"
xdotool windowmove "$KW" 500 200
wait_geometry "$KW" "$W2 $H2 500 200" || fail "resized window is $(geometry "$KW")"
sleep 0.5
shot "$TMP/small.png" "$KW"
for p in "0 0" "$((W2 - 1)) $((H2 - 1))" "$((W2 / 3)) $((H2 / 2))" "$((W2 * 2 / 3)) $((H2 / 5))" \
    "$((W2 - 7)) 20" "100 $((H2 - 30))"; do
    set -- $p
    [ "$(pixel "$TMP/small.png" "$1" "$2")" = "$(stretched "$1" "$2" "$W2" "$H2")" ] ||
        fail "at $1,$2 the resized window does not show the stretched picture"
done
note "resized to ${W2}x$H2 it shows the picture stretched"

# --- F1 hides it, F1 shows it again, closing only hides it ---
keys F1
gone_window "$KBD_TITLE" || fail "F1 did not hide the keyboard window"
keys F1
KW=$(wait_window "$KBD_TITLE") || fail "the second F1 did not show it"
wait_geometry "$KW" "$W2 $H2 500 200" || fail "shown again as $(geometry "$KW")"
"$TMP/wm_close" "$KW"
gone_window "$KBD_TITLE" || fail "closing did not hide it"
kill -0 "$QPID" || fail "closing the keyboard window ended qelo"
keys F1
KW=$(wait_window "$KBD_TITLE") || fail "F1 after closing did not show it"
note "F1 hides and shows it; closing only hides it"
"$TMP/wm_close" "$KW"
gone_window "$KBD_TITLE" || fail "closing did not hide it"
keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
grep -q "^kbdLocation=500.000000,200.000000$" "$SETTINGS" || fail "kbdLocation not saved"
grep -q "^kbdSize=$((W2 - 1)).000000,$((H2 - 1)).000000$" "$SETTINGS" || fail "kbdSize not saved"
grep -q "^kbdShown$" "$SETTINGS" && fail "closed, yet kbdShown saved"
note "saved: kbdLocation 500,200, kbdSize $((W2 - 1)),$((H2 - 1)), not shown"

# --- the next start uses the stored place and size; shown at quit stays shown ---
start_qelo "${ROMARGS[@]}" --scale 1 --location 20,20
sleep 1
xdotool search --onlyvisible --name "^$KBD_TITLE\$" >/dev/null && fail "shown at start"
keys F1
KW=$(wait_window "$KBD_TITLE") || fail "F1 did not show it on the second start"
wait_geometry "$KW" "$W2 $H2 500 200" || fail "second start: $(geometry "$KW")"
sleep 0.5
shot "$TMP/again.png" "$KW"
[ "$(pixel "$TMP/again.png" $((W2 / 3)) $((H2 / 2)))" = "$(stretched $((W2 / 3)) $((H2 / 2)) "$W2" "$H2")" ] ||
    fail "second start: the picture is not stretched to the stored size"
keys F12
wait_exit
grep -q "^kbdShown$" "$SETTINGS" || fail "shown at quit, yet kbdShown not saved"
start_qelo "${ROMARGS[@]}" --scale 1 --location 20,20
KW=$(wait_window "$KBD_TITLE") || fail "kbdShown did not show it at start"
# Both windows are up now: the main window is the other one.
for _ in $(seq 100); do
    WIN=$(xdotool search --onlyvisible --pid "$QPID" 2>/dev/null | grep -vx "$KW" | head -1)
    [ -n "$WIN" ] && break
    sleep 0.1
done
wait_geometry "$KW" "$W2 $H2 500 200" || fail "third start: $(geometry "$KW")"
note "the next starts use the stored size and place; kbdShown shows it at start"
keys F12
wait_exit
echo "PASS"
