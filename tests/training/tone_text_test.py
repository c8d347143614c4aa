"""Random-tone strings (training/tone_text.py) and espeak-ng's widened pitch range (tts.synth).

The strings are worth training on only if nothing but the audio tells their tones: every tone a
rhyme can take comes about equally often, whatever the syllable's letters, and the recogniser's
units can write every syllable.
"""
import collections
import os
import shutil
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "training"))

import tone_text  # noqa: E402
import vntext  # noqa: E402

VOCAB = os.path.join(HERE, "..", "..", "assets", "asr_vocab.txt")


def units():
    with open(VOCAB, encoding="utf-8") as f:
        return {l.split()[0] for l in f if l.strip()}


class StringsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        text = ["wiki\tba ba bà má mà cá các học sách", "tatoeba\ttôi đi học anh ấy hát"]
        cls.counts = tone_text.count_bases(text)
        cls.strings, cls.bases = tone_text.make_strings(cls.counts, units(), 4000, seed=3)

    def test_letters_come_from_the_text_and_every_syllable_is_writable(self):
        self.assertEqual(self.counts[("b", "a")], 3)  # "ba ba bà", whatever the tone
        seen = set()
        for s in self.strings:
            self.assertTrue(1 <= len(s.split()) <= 6, s)
            self.assertIsNotNone(vntext.sentence_units(s), s)
            for w in s.split():
                seen.add(vntext.split_onset(vntext.strip_tone(w)[0]))
        self.assertEqual(seen, set(self.counts))

    def test_tones_are_uniform_whatever_the_letters(self):
        by_base = collections.defaultdict(collections.Counter)
        for s in self.strings:
            for w in s.split():
                bare, tone = vntext.strip_tone(w)
                by_base[bare][tone] += 1
        # "ba" is common and open: six tones, about a sixth each, though the text has ngang twice
        ba = by_base["ba"]
        self.assertEqual(set(ba), set(range(6)))
        for t in range(6):
            self.assertAlmostEqual(ba[t] / sum(ba.values()), 1 / 6, delta=0.05)
        # a rhyme closed by a stop takes sắc or nặng only, half each, though the text has only sắc
        for stopped in ("cac", "hoc", "sach"):
            c = by_base[stopped]
            self.assertEqual(set(c), {2, 5}, stopped)
            self.assertAlmostEqual(c[2] / sum(c.values()), 0.5, delta=0.12)

    def test_redrawn_sentences_keep_their_letters_and_change_only_some_tones(self):
        import random
        r, u = random.Random(5), units()
        sentence = "tôi đi học các bạn ấy hát rất hay"
        changed, total = 0, 0
        for _ in range(300):
            out = tone_text.redraw_tones(sentence, u, r, 0.3)
            self.assertIsNotNone(vntext.sentence_units(out), out)
            for a, b in zip(sentence.split(), out.split()):
                (bare_a, tone_a), (bare_b, tone_b) = vntext.strip_tone(a), vntext.strip_tone(b)
                self.assertEqual(bare_a, bare_b)
                if bare_a.endswith(("p", "t", "c", "ch")):
                    self.assertIn(tone_b, (2, 5), out)
                changed += tone_a != tone_b
                total += 1
        # five open syllables keep their tone a sixth of the time when redrawn, the four closed by a stop half
        self.assertAlmostEqual(changed / total, 0.3 * (5 * 5 / 6 + 4 * 1 / 2) / 9, delta=0.025)
        self.assertEqual(tone_text.redraw_tones(sentence, u, r, 0.0), sentence)

    def test_flags_mark_the_drawn_syllables_and_nothing_else(self):
        import random
        r, u = random.Random(7), units()
        sentence = "tôi đi học các bạn ấy hát rất hay"
        flagged = 0
        for _ in range(200):
            drawn = []
            out = tone_text.redraw_tones(sentence, u, r, 0.5, drawn)
            self.assertEqual(len(drawn), 9)
            for a, b, d in zip(sentence.split(), out.split(), drawn):
                if not d:
                    self.assertEqual(a, b, out)  # a syllable left alone keeps its tone
            flagged += sum(drawn)
            line = tone_text.mask_line(out, drawn)
            self.assertEqual(line, out + "\t" + "".join("1" if d else "0" for d in drawn) + "\n")
        # drawn ones include those that drew their own tone again: half of all, not only the changed
        self.assertAlmostEqual(flagged / 1800, 0.5, delta=0.05)


@unittest.skipUnless(shutil.which("espeak-ng") and shutil.which("sox"), "espeak-ng and sox")
class PitchRangeTest(unittest.TestCase):
    def test_widened_range_says_the_syllable_not_the_markup(self):
        import numpy as np
        import tts
        plain = tts.synth("má", "vi", "", 160, 50, ["rate", "16000"])
        wide = tts.synth("má", "vi", "", 160, 50, ["rate", "16000"], pitch_range=200)
        # markup read aloud would take seconds; the same syllable takes as long either way
        self.assertLess(abs(len(wide) - len(plain)), 0.1 * len(plain))
        # and the range was not ignored
        self.assertFalse(len(wide) == len(plain) and np.array_equal(wide, plain))


if __name__ == "__main__":
    unittest.main()
