# The main window at scales 1, 2 and 3: its size, place and title, the
# border colour, and the ready screen of the original 48K ROM in the picture;
# then the same in mono.
source "$(dirname "$0")/support/common.sh"
need_rom spectrum.rom

for scale in 1 2 3; do
    start_qelo -L "$ROMS" --scale "$scale" --location 40,60
    read -r w h x y < <(geometry)
    [ "$w $h" = "$((316 * scale)) $((252 * scale))" ] || fail "scale $scale: window is $w x $h"
    [ "$x $y" = "40 60" ] || fail "scale $scale: window at $x,$y, not 40,60"
    title=$(xdotool getwindowname "$WIN")
    [ "$title" = "Qelo" ] || fail "title '$title', not Qelo"
    wait_text "1982 Sinclair Research Ltd" "$scale" || fail "scale $scale: no ready screen"
    shot "$TMP/ready.png"
    line=$(screen_text "$TMP/ready.png" "$scale" | sed -n 24p)
    [ "$line" = "(c) 1982 Sinclair Research Ltd" ] || fail "scale $scale: bottom line '$line'"
    # Border: white (0xBF); paper inside the picture: the same white; ink black.
    for p in "0 0" "$((w - 1)) $((h - 1))" "$((30 * scale - 1)) $((100 * scale))"; do
        [ "$(pixel "$TMP/ready.png" $p)" = "BFBFBF" ] || fail "scale $scale: border at $p"
    done
    [ "$(pixel "$TMP/ready.png" $((30 * scale)) $((30 * scale)))" = "BFBFBF" ] ||
        fail "scale $scale: paper"
    note "scale $scale: ${w}x$h at $x,$y, ready screen shown"
    keys F12
    wait_exit
    [ "$STATUS" = 0 ] || fail "scale $scale: exit status $STATUS"
done

start_qelo -L "$ROMS" --mono --scale 2
wait_text "1982 Sinclair Research Ltd" 2 || fail "mono: no ready screen"
shot "$TMP/mono.png"
[ "$(pixel "$TMP/mono.png" 0 0)" = "FFFFFF" ] || fail "mono: border not white"
[ "$(pixel "$TMP/mono.png" 60 60)" = "FFFFFF" ] || fail "mono: paper not white"
keys F12
wait_exit
note "mono: white border and paper"
echo "PASS"
