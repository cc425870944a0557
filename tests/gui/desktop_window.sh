# The window as a desktop program, under a window manager (openbox): an
# unreadable snapshot on the command line is shown in a notice while the
# machine runs on; resizing keeps the picture's aspect, crisp, centred in the
# border colour; Control+F11 goes full screen and back; F5 pauses (the title
# says so and the flashing cursor stands still) and resumes.
source "$(dirname "$0")/support/common.sh"
need_rom spectrum.rom
command -v openbox >/dev/null || skip "openbox is not installed"
openbox >/dev/null 2>&1 &
WM=$!
trap 'kill $WM 2>/dev/null; cleanup' EXIT
sleep 1

# At the top left, clear of the notice in the middle of the screen.
start_qelo -L "$ROMS" --if1 off --scale 2 --location 0,0 "$TMP/no-such-game.sna"
NOTICE=$(wait_window "Qelo message") || fail "no notice for the unreadable snapshot"
wait_text "1982 Sinclair Research Ltd" 2 || fail "the machine did not run on under the notice"
note "an unreadable snapshot is shown in a notice; the machine runs on"
xdotool windowactivate --sync "$NOTICE" key Return 2>/dev/null || xdotool key Return
gone_window "Qelo message" || fail "OK did not close the notice"

# Resized to 1000 x 700: the picture at twice its size, centred.
xdotool windowsize --sync "$WIN" 1000 700 2>/dev/null || xdotool windowsize "$WIN" 1000 700
sleep 1
read -r w h _ _ < <(geometry)
[ "$w $h" = "1000 700" ] || fail "resized to $w x $h"
shot "$TMP/resized.png"
x=$(((1000 - 632) / 2)) y=$(((700 - 504) / 2))
convert "$TMP/resized.png" -crop "632x504+$x+$y" +repage "$TMP/picture.png"
line=$(screen_text "$TMP/picture.png" 2 | sed -n 24p)
[ "$line" = "(c) 1982 Sinclair Research Ltd" ] || fail "resized: bottom line '$line'"
for p in "0 0" "999 699" "$((x - 1)) 300" "$((x + 632)) 300"; do
    [ "$(pixel "$TMP/resized.png" $p)" = "BFBFBF" ] || fail "resized: border colour at $p"
done
note "resized to 1000x700: the picture at 2x, centred, aspect kept, border colour around"

# Full screen and back.
keys ctrl+F11
sleep 1
read -r w h _ _ < <(geometry)
[ "$w $h" = "1600 1200" ] || fail "full screen is $w x $h"
shot "$TMP/full.png"
line=$(convert "$TMP/full.png" -crop "1264x1008+168+96" +repage "$TMP/fullpic.png" &&
    screen_text "$TMP/fullpic.png" 4 | sed -n 24p)
[ "$line" = "(c) 1982 Sinclair Research Ltd" ] || fail "full screen: bottom line '$line'"
keys ctrl+F11
sleep 1
read -r w h _ _ < <(geometry)
[ "$w $h" = "1000 700" ] || fail "back from full screen at $w x $h"
note "Control+F11: full screen (the picture at 4x) and back to 1000x700"

# Pause: the flashing cursor stands still and the title says so.
keys Return
sleep 0.5
keys F5
sleep 0.3
title=$(xdotool getwindowname "$WIN")
[ "$title" = "Qelo (paused)" ] || fail "paused title '$title'"
shot "$TMP/p0.png"
same=1
for i in 1 2 3; do
    sleep 0.4
    shot "$TMP/p$i.png"
    cmp -s <(convert "$TMP/p0.png" rgb:-) <(convert "$TMP/p$i.png" rgb:-) || same=0
done
[ "$same" = 1 ] || fail "the picture changed while paused"
keys F5
moved=0
for i in 1 2 3 4 5 6; do
    sleep 0.3
    shot "$TMP/r$i.png"
    cmp -s <(convert "$TMP/p0.png" rgb:-) <(convert "$TMP/r$i.png" rgb:-) || moved=1
done
[ "$moved" = 1 ] || fail "the cursor did not flash again after resuming"
[ "$(xdotool getwindowname "$WIN")" = "Qelo" ] || fail "title after resuming"
note "F5: paused (title, cursor still) and resumed"

keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "PASS"
