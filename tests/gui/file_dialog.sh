# The file dialog in the real window: a snapshot saved through the save
# panel (F3) and loaded back through the open panel (F4) after a reset, a
# cancelled panel, and the remembered folder (within a run, after a cancel,
# and in the next run through the settings file).
source "$(dirname "$0")/support/common.sh"
need_rom spectrum.rom

mkdir -p "$TMP/work" "$TMP/snaps" "$TMP/other"
cd "$TMP/work" || fail "no work folder"

# Types into a dialog of the given title and presses Return.
answer() { # title text
    local id
    id=$(wait_window "$1") || fail "no panel titled '$1'"
    focus "$id"
    sleep 0.3
    xdotool type --delay 40 "$2"
    sleep 0.3
    xdotool key Return
}

start_qelo -L "$ROMS" --scale 1
wait_text "1982 Sinclair Research Ltd" || fail "no ready screen"
keys p 2 plus 2 Return
wait_text "0 OK, 0:1" || fail "PRINT 2+2 did not run"

keys F3
# Names relative to the folder the panel shows: a name typed from / makes the
# panel's completion list /tmp, which on a shared machine holds thousands of
# entries and swallows the keys typed meanwhile.
answer "Name of snapshot to save" "../snaps/first.sna"
gone_window "Name of snapshot to save" || fail "the save panel stayed open"
for _ in $(seq 50); do [ -s "$TMP/snaps/first.sna" ] && break; sleep 0.1; done
[ "$(stat -c %s "$TMP/snaps/first.sna" 2>/dev/null)" = 49179 ] || fail "no SNA snapshot saved"
note "F3 saved a snapshot where the save panel said"

keys F11
wait_text "1982 Sinclair Research Ltd" || fail "F11 did not reset"
keys F4
answer "Name of snapshot to load" "first.sna" # the panel opens where the last was left
wait_text "0 OK, 0:1" || fail "the snapshot did not load"
note "F4 loaded it back after a reset"

# A cancelled panel changes nothing and the machine goes on.
keys F4
id=$(wait_window "Name of snapshot to load") || fail "no open panel"
focus "$id"
xdotool key Escape
gone_window "Name of snapshot to load" || fail "Escape did not close the panel"
keys F11
wait_text "1982 Sinclair Research Ltd" || fail "the machine stopped after a cancel"
note "a cancelled panel does nothing"

# The save panel opens where the last panel was left: a bare name lands there.
keys F3
answer "Name of snapshot to save" "second.sna"
for _ in $(seq 50); do [ -s "$TMP/snaps/second.sna" ] && break; sleep 0.1; done
[ -s "$TMP/snaps/second.sna" ] || fail "the second panel did not open in the first one's folder"
note "the next panel opens in the remembered folder"

# Leave a panel in another folder by cancelling there: remembered too.
keys F4
id=$(wait_window "Name of snapshot to load") || fail "no open panel"
focus "$id"
sleep 0.3
xdotool type --delay 40 "../other/" # from the snaps folder, not through /tmp
sleep 0.5
xdotool key Return
sleep 0.5
xdotool key Escape
gone_window "Name of snapshot to load" || fail "the panel did not close"
keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
grep -qx "currentDir=$TMP/other" "$SETTINGS" || fail "currentDir is not the folder left in: $(grep currentDir "$SETTINGS")"
note "the folder a cancelled panel was left in is saved"

# The next run starts its panels there.
start_qelo -L "$ROMS" --scale 1
wait_text "1982 Sinclair Research Ltd" || fail "no ready screen"
keys F10
answer "Name of screen dump to save" "dump.scr"
for _ in $(seq 50); do [ -s "$TMP/other/dump.scr" ] && break; sleep 0.1; done
[ "$(stat -c %s "$TMP/other/dump.scr" 2>/dev/null)" = 6912 ] || fail "the next run did not start in the saved folder"
note "the next run starts in it (F10 screen dump)"

# Closing the main window while a panel waits ends the panel and the run.
keys F4
wait_window "Name of snapshot to load" >/dev/null || fail "no open panel"
"$TMP/wm_close" "$WIN"
wait_exit
[ "$STATUS" = 0 ] || fail "closing during a panel: exit status $STATUS"
note "closing the window while a panel is open ends both"
echo "PASS"
