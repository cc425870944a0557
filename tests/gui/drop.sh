# A file dropped on the window loads by its kind: a snapshot (here one with
# a red screen and border, made below) dropped by the XDND protocol, as a
# file manager drops it, replaces the running machine, and the title names
# the file.
source "$(dirname "$0")/support/common.sh"
need_rom spectrum.rom

cc -o "$TMP/xdnd_drop" "$SUPPORT/xdnd_drop.c" -lX11 2>"$TMP/cc.log" ||
    skip "cannot build the drop helper (libX11 headers missing?)"

# A 48K SNA: red paper everywhere and a red border, standing still.
python3 "$SUPPORT/sna.py" "$TMP/red.sna" 0x10 2

red() { # RRGGBB: a red, not a grey or white
    local r=$((16#${1:0:2})) g=$((16#${1:2:2})) b=$((16#${1:4:2}))
    [ "$r" -ge 150 ] && [ "$g" -le 60 ] && [ "$b" -le 60 ]
}

start_qelo -L "$ROMS" --scale 2
wait_text "1982 Sinclair Research Ltd" 2 || fail "no ready screen"
read -r w h _ _ < <(geometry)
shot "$TMP/before.png"
red "$(pixel "$TMP/before.png" $((w / 2)) $((h / 2)))" && fail "the screen is red before the drop"

"$TMP/xdnd_drop" "$WIN" "$TMP/red.sna" || fail "the window did not take the drop"
for _ in $(seq 100); do
    shot "$TMP/after.png"
    red "$(pixel "$TMP/after.png" $((w / 2)) $((h / 2)))" && red "$(pixel "$TMP/after.png" 4 4)" && break
    sleep 0.1
done
centre=$(pixel "$TMP/after.png" $((w / 2)) $((h / 2)))
corner=$(pixel "$TMP/after.png" 4 4)
red "$centre" && red "$corner" || fail "the dropped snapshot did not load (centre $centre, border $corner)"
note "the dropped snapshot loaded: screen $centre, border $corner"

title=$(xdotool getwindowname "$WIN")
case $title in *red.sna*) ;; *) fail "the title '$title' does not name the dropped file" ;; esac
note "the title names it: $title"

keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "PASS"
