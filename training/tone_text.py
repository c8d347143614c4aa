"""Strings of syllables whose tones nothing but the audio can tell.

Each line is 1-6 syllables. A syllable's letters (onset and toneless rhyme) are drawn from how often
they occur in the training text, flattened by a power (`--flatten`, 0.5: the square root of the
count), so that common syllables come often and rare ones still come; its tone is drawn uniformly
from the tones its rhyme can take (a rhyme closed by p, t, c or ch takes only sắc and nặng). Neither
the neighbours nor the letters predict the tone, so a model trained on these strings learns it from
the pitch contour or not at all. Only syllables the units can write are drawn.

    tone_text.py --text work/text_v2/train.tsv --vocab ../assets/asr_vocab.txt --num 40000 \
        --out work/tone_strings.tsv

Writes "tones<TAB>string" lines, what tts.py reads (`--weights tones=...`). The held-out and dev
sentences are never read: only the training text's letters are counted.

With `--redraw P`, it writes sentences of the training text instead ("redrawn<TAB>sentence",
`--sources` picks them), each syllable's tone drawn afresh with probability P from those its rhyme
can take. The sentence still predicts most tones, but not all: a model that follows only the
context is wrong on the redrawn ones, one that follows only the pitch loses the context.
"""
import argparse
import collections
import random

from vntext import WB, place_tone, split_onset, strip_tone

STOP_FINALS = ("p", "t", "c", "ch")


def tones_of(rhyme):
    """The tones (0..5) that this toneless rhyme can take."""
    return [2, 5] if rhyme.endswith(STOP_FINALS) else list(range(6))


def count_bases(lines):
    """Counter of (onset, toneless rhyme) over the sentences of "source<TAB>sentence" lines."""
    counts = collections.Counter()
    for line in lines:
        if "\t" not in line:
            continue
        for w in line.rstrip("\n").split("\t", 1)[1].split():
            parts = split_onset(strip_tone(w)[0])
            if parts is not None:
                counts[parts] += 1
    return counts


def all_writable(onset, rhyme, units):
    """True when the units can write this base with every tone its rhyme can take."""
    return WB + onset in units and all(place_tone(rhyme, t) in units for t in tones_of(rhyme))


def writable(bases, units):
    """[(onset, rhyme, [tones])] of the bases whose every allowed tone the units can write."""
    return [(onset, rhyme, tones_of(rhyme)) for onset, rhyme in sorted(bases)
            if all_writable(onset, rhyme, units)]


def make_strings(counts, units, num, seed, flatten=0.5, max_len=6):
    r = random.Random(seed)
    bases = writable(counts, units)
    weights = [counts[(o, rh)] ** flatten for o, rh, _ in bases]
    out = []
    for _ in range(num):
        n = r.randint(1, max_len)
        syl = []
        for onset, rhyme, ok in r.choices(bases, weights, k=n):
            syl.append(onset + place_tone(rhyme, r.choice(ok)))
        out.append(" ".join(syl))
    return out, len(bases)


def redraw_tones(sentence, units, r, p, drawn=None):
    """The sentence with each writable syllable's tone drawn uniformly from its allowed tones with
    probability p (it may draw the same tone again). `drawn`, a list, gets one flag per syllable:
    True where the tone was drawn, so that the sentence does not predict it."""
    out = []
    for w in sentence.split():
        toneless, _ = strip_tone(w)
        parts = split_onset(toneless)
        redrawn = parts is not None and r.random() < p and all_writable(*parts, units)
        if redrawn:
            w = parts[0] + place_tone(parts[1], r.choice(tones_of(parts[1])))
        if drawn is not None:
            drawn.append(redrawn)
        out.append(w)
    return " ".join(out)


def mask_line(sentence, drawn):
    """"sentence<TAB>flags" with one 1 (tone drawn) or 0 per syllable, what train.py --tone-masks reads."""
    return "%s\t%s\n" % (sentence, "".join("1" if d else "0" for d in drawn))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--text", required=True, help="training text, source<TAB>sentence")
    ap.add_argument("--vocab", required=True, help="units file (unit id per line)")
    ap.add_argument("--num", type=int, default=40000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--flatten", type=float, default=0.5, help="weight of a base: its count to this power")
    ap.add_argument("--redraw", type=float, default=0.0,
                    help="write training sentences with this share of their syllables' tones redrawn")
    ap.add_argument("--sources", default="tatoeba,commonvoice,wiki,ud,everyday",
                    help="with --redraw: the sources whose sentences are drawn, uniformly")
    ap.add_argument("--masks", default="",
                    help="with --redraw: also write which syllables' tones were drawn, one "
                         "\"sentence<TAB>flags\" line per sentence (train.py --tone-masks)")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    with open(args.vocab, encoding="utf-8") as f:
        units = {l.split()[0] for l in f if l.strip()}
    if args.redraw > 0:
        keep = set(args.sources.split(","))
        with open(args.text, encoding="utf-8") as f:
            pool = [l.rstrip("\n").split("\t", 1)[1] for l in f if l.split("\t", 1)[0] in keep and "\t" in l]
        r = random.Random(args.seed)
        lines, masks = [], []
        for _ in range(args.num):
            drawn = []
            sentence = redraw_tones(r.choice(pool), units, r, args.redraw, drawn)
            lines.append("redrawn\t%s\n" % sentence)
            masks.append(mask_line(sentence, drawn))
        with open(args.out, "w", encoding="utf-8") as f:
            f.writelines(lines)
        if args.masks:
            with open(args.masks, "w", encoding="utf-8") as f:
                f.writelines(masks)
        print("%d sentences from %d, tones redrawn with probability %.2f" % (args.num, len(pool), args.redraw))
        return
    with open(args.text, encoding="utf-8") as f:
        counts = count_bases(f)
    strings, nb = make_strings(counts, units, args.num, args.seed, args.flatten)
    with open(args.out, "w", encoding="utf-8") as f:
        f.writelines("tones\t%s\n" % s for s in strings)
    print("%d strings from %d syllable bases (%d attested)" % (len(strings), nb, len(counts)))


if __name__ == "__main__":
    main()
