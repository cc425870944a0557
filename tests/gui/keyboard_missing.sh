# The keyboard window without its picture: "Sorry - ZX Spectrum keyboard
# image not found." centred, in bold, and the window takes the text's size.
source "$(dirname "$0")/support/common.sh"

KBD_TITLE="ZX Spectrum Keyboard"
TEXT="Sorry - ZX Spectrum keyboard image not found."

# The box of the dark pixels of a screenshot: "w h x y".
ink_box() { convert "$1" -threshold 50% -negate -trim -format '%w %h %X %Y' info: | tr -d '+'; }

start_qelo --if1 off --kbdImage no-such-picture.tiff
keys F1
KW=$(wait_window "$KBD_TITLE") || fail "F1 did not show the keyboard window"
sleep 0.5
read -r w h x y < <(geometry "$KW")
shot "$TMP/small.png" "$KW"
read -r tw th tx ty < <(ink_box "$TMP/small.png")
[ "$tw" -le "$w" ] && [ "$tw" -ge $((w * 9 / 10)) ] ||
    fail "window $w x $h is not the text's size (text $tw wide)"
note "the window takes the text's size: ${w}x$h"

xdotool windowsize "$KW" 1000 300
for _ in $(seq 50); do
    read -r w h x y < <(geometry "$KW")
    [ "$w $h" = "1000 300" ] && break
    sleep 0.1
done
sleep 0.5
shot "$TMP/big.png" "$KW"
read -r tw th tx ty < <(ink_box "$TMP/big.png")
left=$tx right=$((1000 - tx - tw)) top=$ty bottom=$((300 - ty - th))
[ $((left - right)) -ge -2 ] && [ $((left - right)) -le 2 ] ||
    fail "not centred across: $left pixels left, $right right"
# Letters sit on the baseline: a descender ("y", "p") hangs below, so the
# box is centred on the font's height, not on the ink; allow for that.
[ $((top - bottom)) -ge -8 ] && [ $((top - bottom)) -le 8 ] ||
    fail "not centred down: $top pixels above, $bottom below"
note "centred in 1000x300: ink $tw x $th, margins $left/$right, $top/$bottom"

# Bold: the text is as wide as the bold face sets it, wider than the regular.
bold=$(convert -font DejaVu-Sans-Bold -pointsize 24 label:"$TEXT" -trim -format '%w' info:)
regular=$(convert -font DejaVu-Sans -pointsize 24 label:"$TEXT" -trim -format '%w' info:)
[ $((tw - bold)) -ge -6 ] && [ $((tw - bold)) -le 6 ] && [ "$tw" -gt $((regular + 10)) ] ||
    fail "the text is $tw wide: bold would be $bold, regular $regular"
note "bold at 24: $tw wide (bold face $bold, regular $regular)"
keys F12
wait_exit
[ "$STATUS" = 0 ] || fail "exit status $STATUS"
echo "PASS"
