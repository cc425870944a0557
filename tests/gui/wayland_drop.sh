# A file dragged onto the window on Wayland loads by its kind: a drag by
# the compositor's pointer from another Wayland client (a GTK window that
# offers the file as text/uri-list, as a file manager does) onto qelo's
# window drops a red 48K snapshot, which replaces the running machine, and
# the title names the file. The drop comes by the Wayland data device.
source "$(dirname "$0")/support/common.sh"
source "$SUPPORT/wayland.sh"
need_rom spectrum.rom
cc -o "$TMP/drag_source" "$SUPPORT/drag_source.c" $(pkg-config --cflags --libs gtk+-3.0 2>/dev/null) \
    2>"$TMP/cc.log" || skip "cannot build the drag source (GTK 3 headers missing?)"

python3 "$SUPPORT/sna.py" "$TMP/red.sna" 0x10 2
WHITE=BFBFBF RED=BF0000 MAGENTA=FF00FF

start_wl_qelo -L "$ROMS" --scale 2
# qelo to the right, the drag source to the left, so that neither covers the other.
move_window "$WHITE" "632 504" 700 300
read -r w h x y <<<"$BOX"
env -u DISPLAY GDK_BACKEND=wayland "$TMP/drag_source" "$TMP/red.sna" 2>"$TMP/source.log" &
SOURCE=$!
move_window "$MAGENTA" "200 150" 100 80
read -r _ _ sx sy <<<"$BOX"
wait_box "$WHITE" "632 504" || fail "qelo's window is covered (${BOX:-none})"
note "qelo's window at $x,$y, the drag source at $sx,$sy"

drag $((sx + 100)) $((sy + 75)) $((x + w / 2)) $((y + h / 2))
wait_box "$RED" "632 504" || fail "the dropped snapshot did not load (red: ${BOX:-none})"
grep -q 'wl_data_device@[0-9]*\.drop()' "$TMP/stderr" || fail "no drop came by the Wayland data device"
note "the dropped snapshot loaded by a Wayland drag: screen and border red"
case $(wl_title) in *red.sna*) ;; *) fail "the title '$(wl_title)' does not name the dropped file" ;; esac
note "the title names it: $(wl_title)"

kill -TERM "$SOURCE" 2>/dev/null
# The keyboard to qelo (the press on the drag source gave it there).
xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.2 click 1
sleep 0.3
wl_keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "PASS"
