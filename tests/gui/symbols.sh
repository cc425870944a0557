# Every symbol of the Spectrum's keys typed as itself in the real window,
# with the original 48K ROM: xdotool types the characters as a US keyboard
# does (with the shift key for ( ) * ! @ and the rest, a remapped key for
# the pound sign and the up arrow), and the listing shows them exactly; RUN
# prints 20 from (2+3)*4. Then Caps Lock and Alt with a digit. (The right
# shift is left to the unit tests: xdotool holds the left shift with it.)
source "$(dirname "$0")/support/common.sh"
need_rom spectrum.rom

start_qelo -L "$ROMS" --scale 2
wait_text "1982 Sinclair Research Ltd" 2 || fail "no ready screen"
focus
# 'p' in K mode is PRINT; between two keys the Spectrum's key must be up a
# few frames, so the characters go slowly.
xdotool type --delay 250 '10 p(2+3)*4;"!@#$%&↑_<>=:;,./?+-£'"'"'"'
keys Return
wait_text "  10> PRINT" 2 || { screen_text "$TMP/wait.png" 2; fail "the line was not entered"; }
shot "$TMP/line.png"
screen_text "$TMP/line.png" 2 >"$TMP/line.txt"
listing="$(sed -n 1p "$TMP/line.txt")$(sed -n 2p "$TMP/line.txt")"
# The cursor '>' of the current line follows its number; the screen text
# shows the up arrow as '^'.
expected='  10> PRINT (2+3)*4;"!@#$%&^_<>=:;,./?+-£'"'"'"'
[ "$listing" = "$expected" ] || { cat "$TMP/line.txt"; fail "the listing is not: $expected"; }
note "the line lists as typed: $listing"

keys r Return
wait_text "0 OK, 10:1" 2 || fail "RUN did not end with 0 OK"
shot "$TMP/run.png"
first=$(screen_text "$TMP/run.png" 2 | sed -n 1p)
[ "$first" = "20!@#\$%&^_<>=:;,./?+-£'" ] || fail "RUN printed '$first'"
note "RUN prints $first"

# Caps Lock is CAPS LOCK: a letter then types as a capital.
keys Caps_Lock p shift+apostrophe a shift+apostrophe Return
wait_text "0 OK, 0:1" 2 50 || { screen_text "$TMP/wait.png" 2; fail "no report after the caps-locked string"; }
shot "$TMP/caps.png"
screen_text "$TMP/caps.png" 2 | grep -qx "A" || fail "Caps Lock did not type a capital"
keys Caps_Lock
note "Caps Lock is CAPS LOCK"
# Alt+1 is EDIT: the current line comes down to the editor.
keys alt+1
wait_text "PRINT (2+3)*4" 2 50 || { screen_text "$TMP/wait.png" 2; fail "Alt+1 did not EDIT the line"; }
note "Alt+1 is EDIT"
keys Return
keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "PASS"
