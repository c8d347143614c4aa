"""The telephone channel of the synthesised training audio (training/tts.py --phone-native,
--augment-p).

At run time a host's 8 kHz audio reaches the recogniser through the library's resampler; training
audio of the telephone channel must be able to take the same way, so the utterance has to leave
tts.py at 8 kHz, as long as the 16 kHz version, and with the same words.
"""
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
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tts_test_")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def make(self, native, phone_share=1.0):
        path = os.path.join(self.tmp, "%s%g.wav" % ("native" if native else "plain", phone_share))
        job = ("u0", path, "xin chào các bạn", "vi", "", 160, 50, None, 7, True, ("phone",), 100, native,
               {"phone": phone_share})
        line = tts.make_one(job)
        with wave.open(path) as w:
            return line, w.getframerate(), w.getnframes()

    def test_native_keeps_8_khz_and_the_length(self):
        plain, rate16, n16 = self.make(False)
        native, rate8, n8 = self.make(True)
        self.assertEqual((rate16, rate8), (16000, 8000))
        self.assertIn("phone-", native.split("\t")[3])
        self.assertAlmostEqual(n8 / 8000.0, n16 / 16000.0, delta=0.001)
        # the manifest line differs only in the file's path
        self.assertEqual(plain.split("\t")[2:], native.split("\t")[2:])

    def test_share_zero_leaves_the_channel_off(self):
        line, rate, _ = self.make(True, phone_share=0.0)
        self.assertEqual(rate, 16000)
        self.assertNotIn("phone", line.split("\t")[3])


if __name__ == "__main__":
    unittest.main()
