#!/usr/bin/env python3
"""Prints how well a dictionary and a word list fit the players.

  measure.py SLOVA SPISOK TAGS DAT [--everyday FILE] [--numerals FILE] [--exclude FILE]...

SLOVA and SPISOK are the game's files (Windows-1251), TAGS the output of
opencorpora_tags.js for the words of `extract_nouns.py words`, DAT the thesaurus. The
figures: the everyday nouns (FILE: UTF-8 words, "#" comments) the dictionary holds; the
thesaurus's headwords that OpenCorpora reads as common nouns in the nominative singular
(familiar nouns) it holds; the share of common nouns among the dictionary words OpenCorpora
knows; the numerals it holds; and for the word list its size, its excluded words, its
verbal nouns and its words that are no headword.
"""

import argparse
import sys

from extract_nouns import UNTAGGED, VERBAL_NOUN, fold, read_tags, thesaurus_headwords


def game_words(path):
    return {w for line in open(path, "rb").read().decode("cp1251").splitlines()
            for w in line.split()}


def listed(path):
    return [fold(w) for line in open(path, encoding="utf-8")
            for w in line.split("#", 1)[0].split()]


def share(part, whole):
    return f"{len(part)} of {len(whole)} ({100 * len(part) / max(len(whole), 1):.1f} %)"


def sample(words, limit=12):
    words = sorted(words)
    return " ".join(words[:limit]) + (" ..." if len(words) > limit else "")


def main(argv):
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("slova")
    parser.add_argument("spisok")
    parser.add_argument("tags")
    parser.add_argument("dat")
    parser.add_argument("--everyday", action="append", default=[])
    parser.add_argument("--numerals")
    parser.add_argument("--exclude", action="append", default=[])
    args = parser.parse_args(argv[1:])

    slova = game_words(args.slova)
    spisok = game_words(args.spisok)
    tags = read_tags(args.tags)
    heads = thesaurus_headwords(args.dat)

    def cls(word):
        return tags.get(word, UNTAGGED)[0]

    print(f"slova.txt: {len(slova)} words")
    for path in args.everyday:
        everyday = set(listed(path))
        missing = everyday - slova
        print(f"  everyday nouns ({path}): {share(everyday & slova, everyday)}"
              + (f"; missing: {sample(missing)}" if missing else ""))
    familiar = {w for w in heads if cls(w) == "noun"}
    print(f"  familiar nouns of the thesaurus: {share(familiar & slova, familiar)}")
    known = {w for w in slova if cls(w) != "unknown"}
    print(f"  common nouns among the words OpenCorpora knows: "
          f"{share({w for w in known if cls(w) == 'noun'}, known)}; "
          f"{len(slova - known)} words it does not know")
    if args.numerals:
        numerals = set(listed(args.numerals)) & slova
        print(f"  numerals: {len(numerals)}" + (f": {sample(numerals)}" if numerals else ""))

    print(f"spisok.txt: {len(spisok)} words")
    excluded = set()
    for path in args.exclude:
        excluded |= set(listed(path))
    print(f"  excluded words: {len(spisok & excluded)}")
    verbal = {w for w in spisok if VERBAL_NOUN.search(w)}
    print(f"  verbal nouns in -ание/-ение/-яние: {share(verbal, spisok)}")
    print(f"  in -ость: {share({w for w in spisok if w.endswith('ость')}, spisok)}")
    print(f"  no headword of the thesaurus: {len(spisok - heads)}")
    print(f"  not in the dictionary: {len(spisok - slova)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
