#!/usr/bin/env python3
"""Extracts the game's word lists from Debian's Russian dictionaries.

  extract_nouns.py nouns DIC AFF OUT      common nouns of a hunspell dictionary as a
                                          dictionary text (" word " lines)
  extract_nouns.py headwords DAT OUT      single-word headwords of a MyThes thesaurus,
                                          one a line

Output is Windows-1251 with CR LF, sorted by byte, with "ё" folded to "е": the game
compares letters byte for byte, and the source spells every ё-word both ways.
Standard library only, so that the shipped data can be rebuilt anywhere.
"""

import re
import sys

# Paradigm flags of A. I. Lebedev's affix file (their meanings are documented in the
# comments of the ispell edition): I, H feminine in -а/-я (H singular only); K, J
# masculine and neuter (J singular only); N, F feminine in -ь and a few masculine.
NOUN_FLAGS = set("IHKJNF")
# O, G and E hold noun paradigms beside adjectives, comparatives, surnames and
# plural-only nouns; an entry with no other noun flag is a noun only when its ending
# is one of their noun sections.
MIXED_NOUN_ENDINGS = {
    "O": re.compile("(ень|ок|оть|ец|ек|ёк|ел|ёл|ин)$"),
    "G": re.compile("(ек|ёк|ок|ь|я|ец)$"),
    "E": re.compile("(ь|я)$"),
}
LOWER_CYRILLIC = re.compile("^[а-яё]+$")


def read_text(path, encoding_hint=None):
    raw = open(path, "rb").read()
    if raw.startswith(b"\xef\xbb\xbf"):
        raw = raw[3:]
    return raw.decode(encoding_hint or "utf-8")


def aff_encoding(aff_path):
    for line in open(aff_path, "rb").read().splitlines():
        if line.startswith(b"SET "):
            name = line[4:].strip().decode("ascii").lower()
            return {"koi8-r": "koi8_r", "utf-8": "utf-8"}.get(name, name)
    return "iso8859-1"


def is_noun(word, flags):
    if not LOWER_CYRILLIC.match(word) or not flags:
        return False  # proper names, abbreviations, and unflagged inflected forms
    if flags & NOUN_FLAGS:
        # The instrumental in -ей/-ой of some -а nouns is written in as an entry of its own.
        return not (flags & NOUN_FLAGS <= set("IH") and word.endswith("й"))
    return any(f in MIXED_NOUN_ENDINGS and MIXED_NOUN_ENDINGS[f].search(word) for f in flags)


def fold(word):
    return word.replace("ё", "е")


def write_lines(path, lines):
    with open(path, "wb") as out:
        for line in lines:
            out.write(line.encode("cp1251") + b"\r\n")


def sorted_by_bytes(words):
    return sorted(words, key=lambda w: w.encode("cp1251"))


def nouns(dic_path, aff_path, out_path):
    text = read_text(dic_path, aff_encoding(aff_path))
    found = set()
    for line in text.splitlines()[1:]:  # the first line is the entry count
        word, _, flags = line.strip().partition("/")
        if is_noun(word, set(flags)):
            found.add(fold(word))
    write_lines(out_path, [" " + w + " " for w in sorted_by_bytes(found)])
    print(f"{len(found)} nouns", file=sys.stderr)


def headwords(dat_path, out_path):
    lines = read_text(dat_path).splitlines()
    encoding = lines[0].strip().lower()
    if encoding not in ("utf-8", "utf8"):
        lines = read_text(dat_path, encoding).splitlines()
    found = set()
    i = 1
    while i < len(lines):
        head, _, count = lines[i].partition("|")
        word = fold(head.strip().lower())
        if LOWER_CYRILLIC.match(word):
            found.add(word)
        i += 1 + (int(count) if count.strip().isdigit() else 0)
    write_lines(out_path, sorted_by_bytes(found))
    print(f"{len(found)} headwords", file=sys.stderr)


def main(argv):
    if len(argv) == 5 and argv[1] == "nouns":
        nouns(argv[2], argv[3], argv[4])
    elif len(argv) == 4 and argv[1] == "headwords":
        headwords(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
