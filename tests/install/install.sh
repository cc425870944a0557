#!/usr/bin/env bash
# cmake --install into a private prefix: the programs, the data, the manual
# pages, a valid desktop entry and AppStream metainfo, and file types that a
# private XDG_DATA_HOME knows by glob and magic (xdg-mime query filetype on a
# sample of each). Usage: install.sh BUILD_DIR
set -u
build=${1:?usage: $0 build-dir}
fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 0; }
for tool in desktop-file-validate appstreamcli update-mime-database xdg-mime gio; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || fail "cmake --install: $(cat "$tmp/install.log")"

for f in bin/qelo bin/qelo-run bin/qelo-mkdsk bin/qelo-mkmdr share/qelo/ZXKeyboard.tiff \
    share/qelo/spectrum.rom share/man/man1/qelo.1 share/man/man1/qelo-run.1 \
    share/applications/org.qelo.Qelo.desktop share/metainfo/org.qelo.Qelo.metainfo.xml \
    share/mime/packages/qelo.xml share/icons/hicolor/scalable/apps/org.qelo.Qelo.svg \
    share/icons/hicolor/48x48/apps/org.qelo.Qelo.png; do
    [ -e "$prefix/$f" ] || fail "$f was not installed"
done
echo "  installed: programs, data, manual pages, desktop entry, metainfo, icons, file types"

desktop-file-validate "$prefix/share/applications/org.qelo.Qelo.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/org.qelo.Qelo.metainfo.xml" >"$tmp/as.log" 2>&1 ||
    fail "metainfo: $(cat "$tmp/as.log")"
grep -q '^\.SH OPTIONS' "$prefix/share/man/man1/qelo.1" || fail "qelo.1 has no options"
grep -q 'run\\-frames' "$prefix/share/man/man1/qelo-run.1" || fail "qelo-run.1 lacks the run options"
# --help and --version print and exit 0 with no display to open a window on.
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/qelo" --help >"$tmp/help.txt" 2>&1 ||
    fail "qelo --help with no display: $(cat "$tmp/help.txt")"
grep -q -- '--scale' "$tmp/help.txt" || fail "the installed qelo --help"
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/qelo" --version >"$tmp/version.txt" 2>&1 ||
    fail "qelo --version with no display: $(cat "$tmp/version.txt")"
grep -qi 'qelo' "$tmp/version.txt" || fail "the installed qelo --version: $(cat "$tmp/version.txt")"
echo "  desktop entry and metainfo valid, manual pages made from the option texts"

# The file types, in a private data folder only.
export XDG_DATA_HOME=$tmp/data XDG_DATA_DIRS=$prefix/share:/usr/share XDG_CURRENT_DESKTOP=GNOME
mkdir -p "$XDG_DATA_HOME"
update-mime-database "$prefix/share/mime" >/dev/null 2>&1 || fail "update-mime-database"
s=$tmp/samples
mkdir -p "$s"
head -c 27 /dev/zero >"$s/game.sna"
head -c 30 /dev/zero >"$s/game.z80"
printf 'ZXST\001\004\000\000' >"$s/game.szx"
printf '\023\000\000' >"$s/game.tap"
printf 'ZXTape!\032\001\024' >"$s/game.tzx"
printf 'EXTENDED CPC DSK File\r\nDisk-Info\r\n' >"$s/disk.dsk"
head -c 543 /dev/zero >"$s/cart.mdr"
head -c 6912 /dev/zero >"$s/dump.scr"
head -c 16384 /dev/zero >"$s/48.rom"
printf 'ZXST\001\004\000\000' >"$s/szx-without-its-name"
while read -r file type; do
    got=$(xdg-mime query filetype "$s/$file" 2>/dev/null)
    [ "$got" = "$type" ] || fail "$file is '$got', not $type"
done <<'LIST'
game.sna application/x-spectrum-sna
game.z80 application/x-spectrum-z80
game.szx application/x-spectrum-szx
game.tap application/x-spectrum-tap
game.tzx application/x-spectrum-tzx
disk.dsk application/x-spectrum-dsk
cart.mdr application/x-spectrum-mdr
dump.scr application/x-spectrum-scr
48.rom application/x-spectrum-rom
szx-without-its-name application/x-spectrum-szx
LIST
echo "  xdg-mime knows every type by its name, and an SZX by its magic"
echo PASS
