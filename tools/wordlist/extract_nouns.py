#!/usr/bin/env python3
"""Extracts the game's word lists from Debian's Russian dictionaries.

  extract_nouns.py words DIC AFF DAT OUT
      the words for opencorpora_tags.js to tag, UTF-8, one a line: every lower-case word
      a hunspell dictionary accepts (its entries and the forms its affix flags make) and
      the single-word headwords of a MyThes thesaurus
  extract_nouns.py nouns DIC AFF TAGS OUT --keep FILE --drop FILE
      common nouns in the nominative singular as a dictionary text (" word " lines)
  extract_nouns.py familiar DAT TAGS OUT [--exclude FILE]...
      the single-word headwords of a MyThes thesaurus that are fit to give, one a line:
      none of an excluded list, and verbal nouns only when OpenCorpora's texts hold them

Which words are nouns: hunspell's affix flags tell most, and OpenCorpora's dictionary
(TAGS, as opencorpora_tags.js writes it) tells the rest. Hunspell writes out every case
form of some nouns (those with a fleeting vowel, the -мя nouns, irregular and indeclinable
ones) as entries without flags, and holds substantivised adjectives (столовая) only as
forms of the adjective; those come in when OpenCorpora reads them as common nouns in the
nominative singular. A noun of the flags goes out when OpenCorpora knows the word only as
something else (a numeral, a verb form, a name), unless it is on the reviewed list of its
mistakes (--keep); a word OpenCorpora wrongly reads as a noun is on --drop. A word it does
not know stays: the flags are all there is to go by.

The lists for the game are Windows-1251 with CR LF, sorted by byte, with "ё" folded to "е": the game
compares letters byte for byte, and the sources spell every ё-word both ways. Reviewed
lists are UTF-8, one word a line; "#" starts a comment. Standard library only.
"""

import argparse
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
# Verbal nouns: players find the words in them, but a list heavy with abstract nouns
# (вскакивание, обметывание) is no fun to be given.
VERBAL_NOUN = re.compile("(ание|ение|яние)$")
# Where Debian puts the dictionaries, and the packages that bring them.
PACKAGE_OF = {"/usr/share/hunspell/": "hunspell-ru", "/usr/share/mythes/": "mythes-ru"}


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


def fold(word):
    return word.replace("ё", "е")


def write_lines(path, lines, encoding="cp1251", end="\r\n"):
    with open(path, "wb") as out:
        for line in lines:
            out.write((line + end).encode(encoding))


def sorted_by_bytes(words):
    return sorted(words, key=lambda w: w.encode("cp1251"))


def dictionary_entries(dic_path, aff_path):
    """(word, flags) of every entry."""
    text = read_text(dic_path, aff_encoding(aff_path))
    for line in text.splitlines()[1:]:  # the first line is the entry count
        word, _, flags = line.strip().partition("/")
        yield word, set(flags)


def suffix_rules(aff_path):
    """flag -> [(strip, add, condition)] of the affix file's suffixes; it has no prefixes."""
    rules = {}
    for line in read_text(aff_path, aff_encoding(aff_path)).splitlines():
        part = line.split()
        if len(part) >= 5 and part[0] == "SFX":
            flag, strip, add, condition = part[1:5]
            rules.setdefault(flag, []).append((
                "" if strip == "0" else strip,
                "" if add == "0" else add,
                re.compile("(?:" + condition + ")$"),
            ))
    return rules


def accepted_words(dic_path, aff_path):
    rules = suffix_rules(aff_path)
    words = set()
    for word, flags in dictionary_entries(dic_path, aff_path):
        words.add(word)
        for flag in flags:
            for strip, add, condition in rules.get(flag, ()):
                if condition.search(word) and word.endswith(strip):
                    words.add(word[:len(word) - len(strip)] + add)
    return {w for w in words if LOWER_CYRILLIC.match(w)}


def is_noun_by_flags(word, flags):
    if not LOWER_CYRILLIC.match(word) or not flags:
        return False  # proper names, abbreviations, and unflagged inflected forms
    if flags & NOUN_FLAGS:
        # The instrumental in -ей/-ой of some -а nouns is written in as an entry of its own.
        return not (flags & NOUN_FLAGS <= set("IH") and word.endswith("й"))
    return any(f in MIXED_NOUN_ENDINGS and MIXED_NOUN_ENDINGS[f].search(word) for f in flags)


UNTAGGED = ("unknown", False)


def read_tags(path):
    """folded word -> (class, seen in texts), the spellings with and without ё merged."""
    rank = {"unknown": 0, "other": 1, "noun": 2}
    tags = {}
    for line in read_text(path).splitlines():
        word, cls, corpus = line.split("\t")
        word = fold(word)
        old_cls, old_seen = tags.get(word, UNTAGGED)
        tags[word] = (max(old_cls, cls, key=rank.__getitem__), old_seen or corpus == "seen")
    return tags


def read_reviewed(path):
    words = set()
    for number, line in enumerate(read_text(path).splitlines(), 1):
        word = line.split("#", 1)[0].strip()
        if not word:
            continue
        if not LOWER_CYRILLIC.match(word):
            sys.exit(f"{path}:{number}: not one lower-case Russian word: {line!r}")
        words.add(fold(word))
    return words


def warn_unused(path, words, why):
    for word in sorted_by_bytes(words):
        print(f"{path}: {word} {why}; the list may be stale", file=sys.stderr)


def words(args):
    found = sorted_by_bytes(accepted_words(args.dic, args.aff) | thesaurus_headwords(args.dat))
    write_lines(args.out, found, "utf-8", "\n")
    print(f"{len(found)} words to tag", file=sys.stderr)


def nouns(args):
    tags = read_tags(args.tags)
    keep = read_reviewed(args.keep)
    drop = read_reviewed(args.drop)
    by_flags = {fold(w) for w, flags in dictionary_entries(args.dic, args.aff)
                if is_noun_by_flags(w, flags)}
    by_tags = {w for w in map(fold, accepted_words(args.dic, args.aff))
               if tags.get(w, UNTAGGED)[0] == "noun"}
    refused = {w for w in by_flags if tags.get(w, UNTAGGED)[0] == "other"}

    found = ((by_flags - (refused - keep)) | by_tags) - drop
    warn_unused(args.keep, keep - refused, "is no noun of the flags that OpenCorpora refuses")
    warn_unused(args.drop, drop - by_tags, "is no word OpenCorpora reads as a noun")
    write_lines(args.out, [" " + w + " " for w in sorted_by_bytes(found)])
    print(f"{len(found)} nouns: {len(by_flags)} by the affix flags, "
          f"{len(by_tags - by_flags)} more by OpenCorpora, "
          f"{len(refused - keep)} refused by it, {len(drop & (by_flags | by_tags))} "
          f"on the list of its mistaken nouns", file=sys.stderr)


def thesaurus_headwords(dat_path):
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
    return found


def familiar(args):
    tags = read_tags(args.tags)
    excluded = set()
    for path in args.exclude:
        excluded |= read_reviewed(path)
    heads = thesaurus_headwords(args.dat)
    # A verbal noun is given only when people write it: OpenCorpora's hand-checked texts
    # hold it. Its counts cover only words of more than one reading, as every inanimate
    # neuter is (nominative and accusative alike).
    unwritten = {w for w in heads if VERBAL_NOUN.search(w) and not tags.get(w, UNTAGGED)[1]}
    found = heads - excluded - unwritten
    write_lines(args.out, sorted_by_bytes(found))
    print(f"{len(found)} familiar words: {len(heads)} headwords, {len(heads & excluded)} "
          f"excluded, {len(unwritten - excluded)} verbal nouns unseen in texts",
          file=sys.stderr)


def main(argv):
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)

    p = sub.add_parser("words")
    p.add_argument("dic")
    p.add_argument("aff")
    p.add_argument("dat")
    p.add_argument("out")
    p.set_defaults(run=words)

    p = sub.add_parser("nouns")
    p.add_argument("dic")
    p.add_argument("aff")
    p.add_argument("tags")
    p.add_argument("out")
    p.add_argument("--keep", required=True, help="real nouns OpenCorpora reads otherwise")
    p.add_argument("--drop", required=True, help="words OpenCorpora wrongly reads as nouns")
    p.set_defaults(run=nouns)

    p = sub.add_parser("familiar")
    p.add_argument("dat")
    p.add_argument("tags")
    p.add_argument("out")
    p.add_argument("--exclude", action="append", default=[], help="words never to give")
    p.set_defaults(run=familiar)

    args = parser.parse_args(argv[1:])
    try:
        args.run(args)
    except OSError as e:
        name = str(e.filename or "")
        hint = "".join(f" (apt-get install {package})"
                       for folder, package in PACKAGE_OF.items() if name.startswith(folder))
        print(f"extract_nouns.py: {name}: {e.strerror}{hint}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
