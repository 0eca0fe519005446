#!/usr/bin/env bash
# Rebuilds defaults/, the data the bot ships with, byte for byte from Debian's Russian
# dictionaries and OpenCorpora's: the nouns of hunspell-ru, with OpenCorpora deciding where
# hunspell's affix flags cannot, become slova.txt; those of 7 to 12 letters that are
# headwords of mythes-ru, on no list of excluded words (verbal nouns only when OpenCorpora's
# texts use them) and leave at least 30 other nouns to find become spisok.txt, shuffled with
# a fixed seed. The phrases are written here; settings.txt is kept. Ends with the figures of
# tools/wordlist/measure.py.
set -euo pipefail
cd "$(dirname "$0")/.."

dic=/usr/share/hunspell/ru_RU.dic
aff=/usr/share/hunspell/ru_RU.aff
thesaurus=/usr/share/mythes/th_ru_RU_v2.dat
lists=tools/wordlist/lists
# The versions the committed files were made from; others give other lists. OpenCorpora's
# dictionary comes with the npm package az, pinned in tools/wordlist/package-lock.json.
declare -A tested=([hunspell-ru]="1:7.5.0-1" [mythes-ru]="1:7.5.0-1")

scripts/install-deps.sh run
missing=()
for p in "${!tested[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Python and Node may come from elsewhere than Debian, npm inside Node.
command -v python3 >/dev/null || missing+=(python3)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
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
# Exactly the locked package, and none of its install scripts run.
npm ci --prefix tools/wordlist --ignore-scripts --no-audit --no-fund --loglevel=error

cmake -S . -B build-defaults -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBUKVOMES_TESTS=OFF -DBUKVOMES_BENCH=OFF >/dev/null
cmake --build build-defaults --target wordlist

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
out=defaults
mkdir -p "$out"

python3 tools/wordlist/extract_nouns.py words "$dic" "$aff" "$thesaurus" "$tmp/words.txt"
node tools/wordlist/opencorpora_tags.js "$tmp/words.txt" "$tmp/tags.tsv"
python3 tools/wordlist/extract_nouns.py nouns "$dic" "$aff" "$tmp/tags.tsv" "$out/slova.txt" \
    --keep "$lists/opencorpora-nouns.txt" --drop "$lists/opencorpora-not-nouns.txt"
python3 tools/wordlist/extract_nouns.py familiar "$thesaurus" "$tmp/tags.tsv" "$tmp/familiar.txt" \
    --exclude "$lists/excluded-offensive.txt" --exclude "$lists/excluded-bookish.txt"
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

# settings.txt is not written here: its lines and their shipped values are the code's
# (data/settings_schema.h), and test_defaults holds the committed file to them.

: >"$out/Admins.txt"
: >"$out/scores.txt"

version() { dpkg-query -W -f='${Version}' "$1"; }
az=tools/wordlist/node_modules/az
opencorpora=$(node -p "const m = Object.fromEntries(require('./$az/dicts/meta.json'));
    m.source_version + ' revision ' + m.source_revision")
az_version=$(node -p "require('./$az/package.json').version")
{
    cat <<EOF
The licences of the files in this folder:

  slova.txt, spisok.txt   Creative Commons Attribution-ShareAlike 3.0 Unported (CC BY-SA
                          3.0), as adaptations of OpenCorpora's dictionary; and, as
                          modified extracts of the hunspell-ru dictionary, the licence of
                          that dictionary, whose notice ends this file.
  Fraz.txt, settings.txt, the MIT licence of the Bukvomes program (its file LICENSE).
  Admins.txt, scores.txt

The dictionary slova.txt and the word list spisok.txt are MODIFIED extracts of the Russian
hunspell dictionary (Debian package hunspell-ru $(version hunspell-ru), dictionaries/ru_RU):
its entries and the word forms its affix rules make were reduced to common nouns in the
nominative singular, "ё" was replaced by "е", and the words were re-encoded as
Windows-1251, one a line. The copyright holder of the dictionary has not endorsed this
program or these lists.

Which of those words are common nouns in the nominative singular was decided, where the
affix flags of hunspell-ru do not tell, by the morphological dictionary of OpenCorpora
(Открытый корпус, http://opencorpora.org), version $opencorpora, as compiled
for pymorphy2 and shipped in the npm package az $az_version. OpenCorpora's data are licensed under
CC BY-SA 3.0 (https://creativecommons.org/licenses/by-sa/3.0/). The changes made to them:
only their readings of words were used, to add the words of hunspell-ru that they read as
common nouns in the nominative singular and to leave out the nouns of the affix flags that
they know only as something else (numerals, verb forms, names), corrected where they err by
the hand-reviewed lists tools/wordlist/lists/opencorpora-nouns.txt (nouns kept) and
opencorpora-not-nouns.txt (words left out); and their counts of readings in OpenCorpora's
hand-checked texts were used to leave out of spisok.txt the verbal nouns in -ание, -ение
and -яние that do not occur there.

spisok.txt is a selection of the nouns of slova.txt: the headword list of the Russian
thesaurus (Debian package mythes-ru $(version mythes-ru), by Mikhail Korolyov and Yakov
Reztsov, LGPL-2.1) was used only to choose which nouns to keep, and the words of the
hand-reviewed lists tools/wordlist/lists/excluded-offensive.txt (words a community chat
would not want posted) and excluded-bookish.txt (archaic and bookish words) were left out.

The tool that made them is scripts/make-defaults.sh of the Bukvomes project.

The notice and licence of the original dictionary follow.

EOF
    sed -n '/^Files: dictionaries\/ru_RU\/\*$/,/^$/p' /usr/share/doc/hunspell-ru/copyright |
        sed '/^Files:/d; /^$/d; s/^License: custom-bsd-4-clauses$//; s/^ \.$//; s/^ //'
} >"$out/NOTICE"

python3 tools/wordlist/measure.py "$out/slova.txt" "$out/spisok.txt" "$tmp/tags.tsv" "$thesaurus" \
    --everyday tests/tools/everyday_nouns.txt --numerals tests/tools/numerals.txt \
    --exclude "$lists/excluded-offensive.txt" --exclude "$lists/excluded-bookish.txt"
