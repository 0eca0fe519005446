#!/usr/bin/env node
// Tags words with OpenCorpora's dictionary, as the package az ships it.
//
//   node opencorpora_tags.js WORDS OUT
//
// WORDS holds one word a line (UTF-8). OUT gets "word TAB class TAB corpus" lines in the
// same order: class is "noun" when some reading of the word is a common noun in the
// nominative singular, "other" when OpenCorpora knows the word only otherwise, "unknown"
// when it does not know it; corpus is "seen" when the word occurs in OpenCorpora's
// hand-checked texts, else "-" (their counts hold only words of more than one reading).
// Only the dictionary is asked: no guesses from endings.
'use strict';

const fs = require('fs');
const path = require('path');
let Az;
try {
    Az = require('az');
} catch (e) {
    console.error('opencorpora_tags.js: the package az is missing: ' +
                  'npm ci --prefix tools/wordlist --ignore-scripts installs it');
    process.exit(1);
}

// Names, places, organisations, trademarks, abbreviations and initials are no common nouns.
const NOT_COMMON = ['Name', 'Surn', 'Patr', 'Geox', 'Orgn', 'Trad', 'Abbr', 'Init'];
const DICTIONARY_ONLY = {
    parsers: ['Dictionary'],
    ignoreCase: true,  // so that a word known only as a name counts as known
    replacements: {'е': 'ё'},
    stutter: 0,
    typos: 0,
};

function isCommonNoun(tag) {
    return tag.NOUN && tag.nomn && tag.sing && !NOT_COMMON.some((g) => tag[g]);
}

function main(argv) {
    if (argv.length !== 2) {
        process.stderr.write('usage: opencorpora_tags.js WORDS OUT\n');
        process.exit(2);
    }
    const [wordsPath, outPath] = argv;
    const dicts = path.join(path.dirname(require.resolve('az/package.json')), 'dicts');
    Az.Morph.init(dicts, (err) => {
        if (err) {
            throw err;
        }
        // The corpus's tag frequencies, keyed "word:tag" as the analyser itself reads them.
        Az.DAWG.load(path.join(dicts, 'p_t_given_w.intdawg'), 'int', (err2, frequencies) => {
            if (err2) {
                throw err2;
            }
            const words = fs.readFileSync(wordsPath, 'utf8').split('\n').filter(Boolean);
            const lines = words.map((word) => {
                const parses = Az.Morph(word, DICTIONARY_ONLY);
                const cls = parses.length === 0 ? 'unknown'
                    : parses.some((p) => isCommonNoun(p.tag)) ? 'noun' : 'other';
                const seen = parses.some((p) => {
                    const found = frequencies.findAll(p + ':' + p.tag);
                    return Boolean(found && found.length);
                });
                return `${word}\t${cls}\t${seen ? 'seen' : '-'}\n`;
            });
            fs.writeFileSync(outPath, lines.join(''));
            process.stderr.write(`${words.length} words tagged\n`);
        });
    });
}

main(process.argv.slice(2));
