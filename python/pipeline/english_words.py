"""Whether a run of Latin letters is an English word, by Debian's list of American English words
(package wamerican). Without the list every run counts as unknown and nothing relies on it."""

import functools

WORD_LIST = "/usr/share/dict/american-english"
# The list holds every letter alone and abbreviations of two letters; words that short are kept only
# with a vowel, and of single letters only these.
SINGLE_LETTERS = ("a", "i")
VOWELS = set("aeiouy")


@functools.cache
def _words(path=WORD_LIST):
    """The lower-case words of the list (names and abbreviations in capitals left out, but I and
    its contractions), or None when the list cannot be read."""
    try:
        with open(path, encoding="utf-8") as handle:
            entries = [line.strip() for line in handle]
    except OSError:
        return None
    words = set()
    for entry in entries:
        if entry == entry.lower() or entry == "I" or entry.startswith("I'"):
            word = entry.lower()
            if len(word) > 2 or (len(word) == 2 and VOWELS & set(word)) or word in SINGLE_LETTERS:
                words.add(word)
    return words


def available():
    return _words() is not None


def known(run):
    """Whether a run of letters (apostrophes and hyphens within it) is a word, or words joined by
    hyphens, in any case; False without the list."""
    words = _words()
    if words is None:
        return False
    parts = run.lower().split("-")
    return all(part in words for part in parts) and all(parts)
