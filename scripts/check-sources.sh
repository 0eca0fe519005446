#!/usr/bin/env bash
# Checks the C and C++ sources of the repository (run by ctest, so by scripts/test.sh):
#   scripts/check-sources.sh format     each file is as clang-format leaves it (.clang-format)
#   scripts/check-sources.sh includes   no #include climbs out of its folder ("../")
# Lists every file that fails, with how to mend it, and exits 1; 0 when all pass.
set -euo pipefail
cd "$(dirname "$0")/.."

# The files the repository owns: tracked ones and new ones not ignored; without git, all but
# the build trees, the working folder and the installed npm packages.
sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h' |
            while IFS= read -r -d '' file; do
                if [ -f "$file" ]; then  # not one deleted in the work tree
                    printf '%s\n' "$file"
                fi
            done
    else
        find . \( -path './build' -o -path './build-*' -o -path './work' -o -path './.git' \
            -o -path './tools/wordlist/node_modules' \) -prune -o \
            -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||'
    fi | LC_ALL=C sort
}

mapfile -t files < <(sources)

case ${1:-} in
    format)
        command -v clang-format >/dev/null || {
            echo "check-sources.sh: clang-format is missing (apt-get install clang-format)" >&2
            exit 1
        }
        bad=()
        for file in "${files[@]}"; do
            clang-format --style=file "$file" | cmp -s - "$file" || bad+=("$file")
        done
        if ((${#bad[@]})); then
            echo "${#bad[@]} file(s) differ from .clang-format ($(clang-format --version)):"
            printf '  %s\n' "${bad[@]}"
            echo "Format them with: clang-format -i ${bad[*]}"
            exit 1
        fi
        ;;
    includes)
        # The compiler looks for a quoted include in the including file's own folder first,
        # whatever the include folders: "../game/guess.h" would reach past the layers.
        pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*/)?\.\./'
        status=0
        found=$(grep -n -H -E "$pattern" -- "${files[@]}") || status=$?
        if ((status > 1)); then
            exit "$status"
        fi
        if [ -n "$found" ]; then
            echo "Includes that climb out of their folder:"
            printf '%s\n' "$found" | sed 's/^/  /'
            echo "Name the header by its path from the root, as \"data/linelist.h\"; a layer sees"
            echo "only the headers of the libraries it links."
            exit 1
        fi
        ;;
    *)
        echo "usage: $0 format|includes" >&2
        exit 2
        ;;
esac
