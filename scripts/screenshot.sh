#!/usr/bin/env bash
# Retakes docs/main-window.png: the real bot on the shipped data, in a virtual X display.
# Usage: scripts/screenshot.sh [BUKVOMES_BINARY]   (default build/bukvomes)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
binary="$(realpath "${1:-build/bukvomes}")"
for tool in xvfb-run import xwininfo; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh needs $tool (xvfb, imagemagick, x11-utils)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# $data_files, as the binary's build read them from data/data_files.h.
files="$(dirname "$binary")/data_files.sh"
[ -f "$files" ] || { echo "screenshot.sh: $files is missing; give the bukvomes of a build folder" >&2; exit 1; }
. "$files"
for f in $data_files; do
    cp "defaults/$f" "$work/"
done

cat >"$work/take.sh" <<'INNER'
#!/usr/bin/env bash
set -euo pipefail
cd "$1"
XDG_RUNTIME_DIR="$1" "$2" 2>"$1/stderr" &
bot=$!
title='Игра "Буквомес" v2.3'
for _ in $(seq 100); do
    xwininfo -name "$title" >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1  # let the first paint finish
import -window "$(xwininfo -name "$title" | awk '/Window id:/ {print $4}')" "$3"
kill -INT "$bot"
wait "$bot" || true
INNER
chmod +x "$work/take.sh"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 800x600x24" "$work/take.sh" "$work" "$binary" \
    "$root/docs/main-window.png"
cat "$work/stderr" >&2
echo "docs/main-window.png retaken"
