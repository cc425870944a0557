# qelo's other windows on Wayland: an unreadable snapshot's alert, the
# context menu (a popup of the main window) and its About box, the open
# panel (F4) loading a snapshot typed by name, the save panel writing a PNG
# screen dump (F10), the model alert (F9); the keyboard window (F1), which
# the compositor gives the keyboard although it asks never to take it,
# passes the keys on to the main window (F5 pauses it, Control+F10 opens
# the tape deck window). SIGTERM then saves the settings with the keyboard
# window shown.
source "$(dirname "$0")/support/common.sh"
source "$SUPPORT/wayland.sh"
need_rom spectrum.rom

mkdir -p "$TMP/work"
cd "$TMP/work" || fail "no work folder"
python3 "$SUPPORT/sna.py" red.sna 0x10 2
printf 'not a snapshot' >broken.sna
WHITE=BFBFBF RED=BF0000

count() { grep -c "$1" "$TMP/stderr"; }
ENTER='wl_keyboard@[0-9]*\.enter('

wait_count() { # pattern, at least
    for _ in $(seq 100); do
        [ "$(count "$1")" -ge "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# Opens a file panel by its key, types a name into it and presses Return.
answer() { # key, title, name
    local enters
    enters=$(count "$ENTER")
    wl_keys "$1"
    wait_toplevel "$2" || fail "$1: no panel '$2'"
    wait_count "$ENTER" $((enters + 1)) || fail "the panel '$2' did not get the keyboard"
    sleep 0.5
    xdotool type --delay 40 "$3"
    sleep 0.3
    wl_keys Return
}

# --- an unreadable snapshot on the command line: an alert, the machine runs ---
start_wl_qelo -L "$ROMS" --scale 2 broken.sna
wait_count 'get_toplevel(' 2 || fail "no alert for the unreadable snapshot"
wait_count "$ENTER" 2 || fail "the alert did not get the keyboard"
wl_keys Return
wait_count 'xdg_toplevel@[0-9]*\.destroy()' 1 || fail "Return did not close the alert"
wait_box "$WHITE" "632 504" || fail "no ready screen after the alert (${BOX:-none})"
note "an unreadable snapshot: an alert, closed by Return; the machine runs"
read -r w h x y <<<"$BOX"

# --- the context menu and About ---
xdotool mousemove $((x + w / 2)) $((y + h / 2)) sleep 0.3 mousemove $((x + w / 2 + 1)) $((y + h / 2)) sleep 0.3 click 3
wait_count 'get_popup(' 1 || fail "right click: no menu"
enters=$(count "$ENTER")
wl_keys Down Return
wait_toplevel "About Qelo" || fail "the menu's first item did not open About Qelo"
wait_count "$ENTER" $((enters + 1)) || fail "About did not get the keyboard"
wl_keys Return
wait_count 'xdg_toplevel@[0-9]*\.destroy()' 2 || fail "Return did not close About"
note "the context menu (a popup) opens About Qelo; Return closes it"

# --- F4: the open panel, a name typed, the snapshot loads ---
answer F4 "Name of snapshot to load" red.sna
wait_box "$RED" "632 504" || fail "the snapshot typed in the panel did not load (red: ${BOX:-none})"
case $(wl_title) in *red.sna*) ;; *) fail "title '$(wl_title)' after the panel" ;; esac
note "F4: the panel loaded red.sna; title '$(wl_title)'"

# --- F10: the screen dump as a PNG, the picture as the window shows it ---
answer F10 "Name of screen dump to save" dump.png
for _ in $(seq 50); do [ -s dump.png ] && break; sleep 0.1; done
[ -s dump.png ] || fail "F10: no dump.png written"
[ "$(convert dump.png -format '%w %h' info:)" = "632 504" ] || fail "dump.png is $(convert dump.png -format '%w %h' info:)"
[ "$(pixel dump.png 316 252)" = "$RED" ] && [ "$(pixel dump.png 2 2)" = "$RED" ] ||
    fail "dump.png does not show the red screen and border"
note "F10: dump.png, 632 x 504, the red screen and border"

# --- F9: the model alert, Escape leaves it ---
before=$(count 'get_toplevel(') enters=$(count "$ENTER")
wl_keys F9
wait_count 'get_toplevel(' $((before + 1)) || fail "F9: no model alert"
wait_count "$ENTER" $((enters + 1)) || fail "the model alert did not get the keyboard"
wl_keys Escape
wait_count 'xdg_toplevel@[0-9]*\.destroy()' 5 || fail "Escape did not close the model alert"
wait_box "$RED" "632 504" || fail "the machine changed after a cancelled model alert"
note "F9: the model alert, cancelled by Escape"

# --- F1: the keyboard window; the keys still reach the machine ---
wl_keys F1
wait_toplevel "ZX Spectrum Keyboard" || fail "F1: no keyboard window"
sleep 1
wl_keys F5
for _ in $(seq 50); do case $(wl_title) in *paused*) break ;; esac; sleep 0.1; done
case $(wl_title) in *paused*) ;; *) fail "F5 with the keyboard window shown: title '$(wl_title)'" ;; esac
wl_keys F5
sleep 0.5
case $(wl_title) in *paused*) fail "F5 again: title '$(wl_title)'" ;; esac
wl_keys ctrl+F10
wait_toplevel "Tape deck" || fail "Control+F10 with the keyboard window shown: no tape deck"
note "F1: the keyboard window; F5 and Control+F10 still reach the main window"

rm -f "$SETTINGS"
kill -TERM "$QPID"
wait_exit
[ "$STATUS" = 2 ] || fail "SIGTERM: exit status $STATUS"
grep -qx 'kbdShown' "$SETTINGS" || fail "kbdShown not saved"
note "SIGTERM: status 2, kbdShown saved"
echo "PASS"
