"""tts.py --phone-native: a telephone-channel utterance leaves at 8 kHz (for orvane-fbank to resample
as the library resamples a host's 8 kHz audio), as long as and with the same words as the 16 kHz one."""
import os
import shutil
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "training"))

import tts  # noqa: E402


@unittest.skipUnless(shutil.which("espeak-ng") and shutil.which("sox"), "needs espeak-ng and sox")
class PhoneChannelTest(unittest.TestCase):
    def test_native_keeps_8_khz_the_length_and_the_words(self):
        tmp = tempfile.mkdtemp(prefix="tts_test_")
        self.addCleanup(shutil.rmtree, tmp)
        got = {}
        for native in (False, True):  # --augment-p phone=1.0 puts the channel on
            path = os.path.join(tmp, "%d.wav" % native)
            line = tts.make_one(("u0", path, "xin chào các bạn", "vi", "", 160, 50, None, 7, True, ("phone",),
                                 100, native, {"phone": 1.0}))
            with wave.open(path) as w:
                got[native] = (line.split("\t")[2:], w.getframerate(), w.getnframes() / w.getframerate())
        self.assertEqual((got[False][1], got[True][1]), (16000, 8000))
        self.assertIn("phone-", got[True][0][1])
        self.assertAlmostEqual(got[True][2], got[False][2], delta=0.001)
        self.assertEqual(got[True][0], got[False][0])


if __name__ == "__main__":
    unittest.main()
