# Typing BASIC in the real window with the original 48K ROM: p 2 + 2 Return
# gives PRINT 2+2 and then 4; a quoted string typed with the shift key;
# F11 resets to the ready screen.
source "$(dirname "$0")/support/common.sh"
need_rom spectrum.rom

start_qelo -L "$ROMS" --scale 2
wait_text "1982 Sinclair Research Ltd" 2 || fail "no ready screen"
keys p 2 plus 2
wait_text "PRINT 2+2" 2 || fail "the line does not read PRINT 2+2"
keys Return
wait_text "0 OK, 0:1" 2 || fail "no report after Return"
shot "$TMP/result.png"
[ "$(screen_text "$TMP/result.png" 2 | sed -n 1p)" = "4" ] || fail "the result is not 4"
note "PRINT 2+2 gives 4"

keys p shift+apostrophe H i shift+apostrophe Return
wait_text "0 OK, 0:1" 2 || fail "no report after the string"
shot "$TMP/string.png"
screen_text "$TMP/string.png" 2 >"$TMP/string.txt"
[ "$(sed -n 2p "$TMP/string.txt")" = "Hi" ] || { cat "$TMP/string.txt"; fail "PRINT \"Hi\" did not print Hi"; }
note "PRINT \"Hi\" (shifted quote and capital) gives Hi"

keys F11
wait_text "1982 Sinclair Research Ltd" 2 || fail "F11 did not reset"
note "F11 resets"
keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "PASS"
