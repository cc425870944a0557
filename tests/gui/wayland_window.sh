# The main window on Wayland (a Weston compositor of the test's own): it
# opens at the scale's size with the ready screen and the title "Qelo", and
# types what the compositor's keyboard types; a place to open at
# (`location`) is not the program's to choose there, so it is neither
# warned about nor lost from the settings; dragging a corner resizes it and
# the picture keeps its aspect, by whole multiples; full screen and back;
# pause shows in the title; SIGTERM ends it with status 2 and the settings
# saved. Also: a compositor without a seat (the headless backend: no
# keyboard, no pointer) still shows the window.
source "$(dirname "$0")/support/common.sh"
source "$SUPPORT/wayland.sh"
need_rom spectrum.rom

WHITE=BFBFBF BLUE=0000BF

# A still screen: blue border, white paper.
python3 "$SUPPORT/sna.py" "$TMP/frame.sna" 0x38 1

# --- the ready screen at scale 2, the title, the place left alone ---
start_wl_qelo -L "$ROMS" --scale 2 --location 40,60
wait_box "$WHITE" "632 504" || fail "no 632 x 504 picture (white: ${BOX:-none})"
read -r w h x y <<<"$BOX"
# Waits until the picture at w x h + x + y shows the text (20 s); false on time-out.
wait_picture_text() {
    for _ in $(seq 100); do
        wl_shot "$TMP/shot.png"
        convert "$TMP/shot.png" -crop "${w}x$h+$x+$y" +repage "$TMP/picture.png"
        screen_text "$TMP/picture.png" 2 | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    return 1
}
wait_picture_text "1982 Sinclair Research Ltd" || fail "no ready screen"
line=$(screen_text "$TMP/picture.png" 2 | sed -n 24p)
[ "$line" = "(c) 1982 Sinclair Research Ltd" ] || fail "bottom line '$line'"
[ "$(wl_title)" = "Qelo" ] || fail "title '$(wl_title)', not Qelo"
note "scale 2: ${w}x$h picture at $x,$y (the compositor's choice), ready screen, title Qelo"
wl_keys p 2 plus 2 Return
wait_picture_text "0 OK, 0:1" || fail "PRINT 2+2 typed on the compositor's keyboard did not run"
screen_text "$TMP/picture.png" 2 | sed -n 1p | grep -qx "4" || fail "PRINT 2+2 did not print 4"
note "typing: PRINT 2+2 printed 4"
wl_keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "F12: exit status $STATUS"
[ -z "$(messages)" ] || fail "messages on standard error: $(messages | head -3)"
grep -q '^location=40.000000,60.000000$' "$SETTINGS" || fail "location not kept: $(grep '^location=' "$SETTINGS")"
note "no messages; location=40,60 kept in the settings"

# --- resizing keeps the aspect, by whole multiples ---
# The picture area: the blue (border) box; the paper inside it: the white box.
paper_in_middle() { # blue box, white box, scale
    local bw bh bx by pw ph px py
    read -r bw bh bx by <<<"$1"
    read -r pw ph px py <<<"$2"
    [ "$pw $ph" = "$((256 * $3)) $((192 * $3))" ] || return 1
    local left=$((px - bx)) right=$((bx + bw - px - pw)) top=$((py - by)) bottom=$((by + bh - py - ph))
    [ $((left - right)) -ge -1 ] && [ $((left - right)) -le 1 ] &&
        [ $((top - bottom)) -ge -1 ] && [ $((top - bottom)) -le 1 ]
}
start_wl_qelo -L "$ROMS" --scale 2 "$TMP/frame.sna"
wait_box "$BLUE" "632 504" || fail "the snapshot's picture is not 632 x 504 (blue: ${BOX:-none})"
read -r w h x y <<<"$BOX"
wait_box "$WHITE" "512 384" || fail "the paper is not 512 x 384 (white: ${BOX:-none})"
[ "$(wl_title)" = "Qelo — frame.sna" ] || fail "title '$(wl_title)'"
# Out of the way first, so that the corner can go far.
move_window "$BLUE" "632 504" 80 60
read -r w h x y <<<"$BOX"
resize_to() { # content width and height: drags the lower right corner there
    xdotool mousemove $((x + w + 2)) $((y + h + 2)) sleep 0.3 mousedown 1 sleep 0.2 \
        mousemove $((x + w + 12)) $((y + h + 12)) sleep 0.2 \
        mousemove $((x + $1 + 2)) $((y + $2 + 2)) sleep 0.5 mouseup 1
    sleep 0.5
}
for size in "900 600 2" "1000 800 3" "500 380 1"; do
    read -r tw th factor <<<"$size"
    resize_to "$tw" "$th"
    resized=false
    for _ in $(seq 50); do
        wl_shot "$TMP/resized.png"
        blue=$(box_of "$TMP/resized.png" "$BLUE")
        paper=$(box_of "$TMP/resized.png" "$WHITE")
        [ "${blue% * *}" != "$w $h" ] && paper_in_middle "$blue" "$paper" "$factor" && resized=true && break
        sleep 0.1
    done
    $resized ||
        fail "resized toward $tw x $th: window ${blue:-none}, paper ${paper:-none}, not x$factor in the middle"
    read -r w h x y <<<"$blue"
    note "resized to ${w}x$h: paper ${paper% * *} in the middle (x$factor)"
done

# --- full screen and back ---
before="$w $h"
wl_keys ctrl+F11
wait_box "$BLUE" "$SCREEN_W $SCREEN_H" || fail "Control+F11: not full screen (blue: ${BOX:-none})"
wl_shot "$TMP/full.png"
# The largest whole multiple that fits (a pixel or two short still does).
full=$(((SCREEN_W + 2) / 316))
[ $(((SCREEN_H + 2) / 252)) -lt "$full" ] && full=$(((SCREEN_H + 2) / 252))
paper_in_middle "$BOX" "$(box_of "$TMP/full.png" "$WHITE")" "$full" ||
    fail "full screen: paper $(box_of "$TMP/full.png" "$WHITE"), not x$full in the middle"
grep -q 'xdg_toplevel@[0-9]*\.set_fullscreen' "$TMP/stderr" || fail "no full screen asked of the compositor"
note "full screen: ${SCREEN_W}x$SCREEN_H, paper x$full in the middle"
wl_keys ctrl+F11
wait_box "$BLUE" "$before" || fail "back from full screen: ${BOX:-none}, not $before"
grep -q 'xdg_toplevel@[0-9]*\.unset_fullscreen' "$TMP/stderr" || fail "no unset_fullscreen asked"
note "back: $before again"

# --- pause shows in the title ---
wl_keys F5
sleep 0.5
case $(wl_title) in *paused*) ;; *) fail "F5: title '$(wl_title)'" ;; esac
wl_keys F5
sleep 0.5
case $(wl_title) in *paused*) fail "F5 again: title '$(wl_title)'" ;; esac
note "pause: title '$(wl_title)' again after '… (paused)'"

# --- SIGTERM: status 2, settings saved ---
rm -f "$SETTINGS"
kill -TERM "$QPID"
wait_exit
[ "$STATUS" = 2 ] || fail "SIGTERM: exit status $STATUS, not 2"
[ -s "$SETTINGS" ] || fail "SIGTERM: no settings written"
grep -q '^location=40.000000,60.000000$' "$SETTINGS" || fail "SIGTERM: location $(grep '^location=' "$SETTINGS")"
note "SIGTERM: status 2, settings saved"

# --- a compositor without a seat ---
kill -TERM "$WPID"
wait "$WPID" 2>/dev/null
weston --backend=headless-backend.so --use-pixman --socket=qelo-headless \
    --config="$TMP/weston.ini" --log="$TMP/headless.log" </dev/null >/dev/null 2>&1 &
WPID=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/qelo-headless" ] && break
    sleep 0.1
done
WAYLAND_DISPLAY=qelo-headless start_wl_qelo -L "$ROMS" --scale 1
sleep 1
kill -0 "$QPID" 2>/dev/null || fail "without a seat: qelo ended"
kill -TERM "$QPID"
wait_exit
[ "$STATUS" = 2 ] || fail "without a seat: exit status $STATUS"
note "without a seat: the window ran, SIGTERM ended it ($(messages | grep -c . ) lines of messages)"
echo "PASS"
