#!/bin/sh
# Usage: options_match.sh PROGRAM PAGE
# Fails, naming them, when the OPTIONS section of PAGE lacks an option that PROGRAM --help
# lists, or names one that the program does not have.
set -eu
program=$1
page=$2

options() {
    grep -o -- '--[a-z][a-z-]*[a-z]' | sort -u
}

help=$("$program" --help)
in_help=$(printf '%s\n' "$help" | options)
# The page writes each '-' as '\-', as roff wants; its examples may give other programs'.
in_page=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | sed 's/\\-/-/g' | options)

missing=$(printf '%s\n' "$in_help" | grep -vxF -e "$in_page" || true)
unknown=$(printf '%s\n' "$in_page" | grep -vxF -e "$in_help" || true)
status=0
if [ -n "$missing" ]; then
    echo "$page does not name what $(basename "$program") --help lists:" $missing >&2
    status=1
fi
if [ -n "$unknown" ]; then
    echo "$page names what $(basename "$program") --help does not list:" $unknown >&2
    status=1
fi
[ "$status" -eq 0 ] && echo "$page names the $(printf '%s\n' "$in_help" | wc -l) options of --help"
exit "$status"
