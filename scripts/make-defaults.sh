#!/usr/bin/env bash
# Rebuilds defaults/, the data the bot ships with, byte for byte from Debian's Russian
# dictionaries: the nouns of hunspell-ru become slova.txt, and those of 7 to 12 letters
# that are headwords of mythes-ru and leave at least 30 other nouns to find become
# spisok.txt, shuffled with a fixed seed. The phrases and the settings are written here.
set -euo pipefail
cd "$(dirname "$0")/.."

dic=/usr/share/hunspell/ru_RU.dic
aff=/usr/share/hunspell/ru_RU.aff
thesaurus=/usr/share/mythes/th_ru_RU_v2.dat
# The versions the committed files were made from; others give other lists.
declare -A tested=([hunspell-ru]="1:7.5.0-1" [mythes-ru]="1:7.5.0-1")

scripts/install-deps.sh
missing=()
for p in "${!tested[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Run as root (or with sudo) to install: ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for p in "${!tested[@]}"; do
    v=$(dpkg-query -W -f='${Version}' "$p")
    if [ "$v" != "${tested[$p]}" ]; then
        echo "Note: $p is $v, the shipped files were made from ${tested[$p]}" >&2
    fi
done

cmake -S . -B build-defaults -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUKVOMES_TESTS=OFF -DBUKVOMES_BENCH=OFF >/dev/null
cmake --build build-defaults --target wordlist

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out=defaults
mkdir -p "$out"

python3 tools/wordlist/extract_nouns.py nouns "$dic" "$aff" "$out/slova.txt"
python3 tools/wordlist/extract_nouns.py headwords "$thesaurus" "$tmp/familiar.txt"
build-defaults/wordlist "$out/slova.txt" --familiar "$tmp/familiar.txt" \
    --min-length 7 --max-length 12 --min-count 30 --pieces forbidden \
    --seed 1251 --words-only --output "$out/spisok.txt"

# UTF-8 lines to Windows-1251 with CR LF.
cp1251() { iconv -f UTF-8 -t CP1251 | sed 's/$/\r/'; }

# Lines 0 to 14, each read into its message as the bot composes it: the nick comes before
# lines 3, 6, 10 and 13; points, totals and places follow lines 3, 4 and 8-9; the word
# follows lines 2, 11 and 12 (after " [url]" for 11, after a space in the topics).
cp1251 >"$out/Fraz.txt" <<'EOF'
Игра уже идёт! Составляйте слова из букв текущего слова.
Игра не идёт. Чтобы начать, напишите !старт
Начинаем! Составляйте слова из букв слова 
, верно! +
 очк. — 
-е место.
: игра остановлена. Чтобы начать снова, напишите !старт
Эта команда только для администраторов.
Десять лучших игроков:
 очк.
 очк. за пропуск слова.
Следующее слово:
Текущее слово:
 начинает игру! Составляйте из букв слова другие существительные в именительном падеже единственного числа.
Никто не играет, игра остановлена. Чтобы начать снова, напишите !старт
EOF

cp1251 >"$out/settings.txt" <<'EOF'
Kanal=слова
Interval=60
Vladelec=
!Sled=-10
BukvaOchko=false
Port=1000
ZapretKusok=true
SlovoVtemu=true
IPVladelca=
SlovDoOstanov=5
!Start=false
!Stop=false
!Stat=false
!Sled=false
EOF

: >"$out/Admins.txt"
: >"$out/scores.txt"

{
    cat <<'EOF'
The dictionary slova.txt and the word list spisok.txt are MODIFIED extracts of the Russian
hunspell dictionary (Debian package hunspell-ru, dictionaries/ru_RU): its entries were
reduced to common nouns in the nominative singular, "ё" was replaced by "е", and the words
were re-encoded as Windows-1251, one a line. spisok.txt is a selection of those nouns; the
headword list of the Russian thesaurus (Debian package mythes-ru, by Mikhail Korolyov and
Yakov Reztsov, LGPL-2.1) was used only to choose which nouns to keep. The tool that made
them is scripts/make-defaults.sh of this project. The copyright holder of the dictionary has
not endorsed this program or these lists.

The notice and licence of the original dictionary follow.

EOF
    sed -n '/^Files: dictionaries\/ru_RU\/\*$/,/^$/p' /usr/share/doc/hunspell-ru/copyright |
        sed '/^Files:/d; /^$/d; s/^License: custom-bsd-4-clauses$//; s/^ \.$//; s/^ //'
} >"$out/NOTICE"

wc -l "$out/slova.txt" "$out/spisok.txt"
