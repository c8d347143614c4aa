// Tests of AudioResampler: output counts, pass-through, constant input, agreement with the
// untabulated reference over many rate pairs and block splittings, long streams, rate checks.
#include "orvane/audio_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "reference_resampler.h"

namespace orvane {
namespace {

using testing_reference::ReferenceResampler;

// Largest allowed absolute difference per output sample between the tabulated resampler and the
// untabulated reference; the header puts the table's error far inside it for input in -1..1, which
// TestSignal keeps to.
constexpr double kTolerance = 1e-6;

// A few tones plus deterministic noise, within -1..1.
std::vector<float> TestSignal(size_t n, int rate) {
  std::vector<float> s(n);
  // A fixed seed, so the resampler, the reference and every rerun see the same samples.
  uint32_t state = 12345u;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    // Linear congruential step; unsigned arithmetic wraps modulo 2^32 by definition, so the
    // overflow is intended.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of the state over 2^24 lie in [0, 1), so noise lies in [-1, 1); the
    // amplitudes 0.4 + 0.25 + 0.15 + 0.2 add up to 1, which bounds the sum.
    const double noise = (static_cast<double>(state >> 8) / (1 << 24)) * 2.0 - 1.0;
    s[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 440.0 * t) +
                              0.25 * std::sin(2 * M_PI * 3150.0 * t + 0.3) +
                              0.15 * std::sin(2 * M_PI * 7300.0 * t) + 0.2 * noise);
  }
  return s;
}

// Feeds `signal` to both resamplers in blocks cycling through `blocks`, then flushes; checks that
// every call yields the same number of samples and values within kTolerance.
void ExpectMatchesReference(int in_rate, int out_rate, int hw, const std::vector<float>& signal,
                            const std::vector<size_t>& blocks) {
  // One test runs this helper many times, so the trace names the rate pair, half-width and first
  // block size of a failing run.
  SCOPED_TRACE(testing::Message() << in_rate << " -> " << out_rate << " hw " << hw
                                  << " first block " << blocks[0]);
  AudioResampler fast(in_rate, out_rate, hw);
  ReferenceResampler ref(in_rate, out_rate, hw);
  size_t pos = 0;
  size_t call = 0;
  double worst = 0.0;
  size_t total = 0;
  // A size mismatch ends only this call of the lambda (ASSERT returns from it), so later calls
  // still run; the worst difference is checked once, at the end.
  auto compare = [&](const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size()) << "call " << call;
    for (size_t i = 0; i < a.size(); ++i) {
      worst = std::max(worst, std::fabs(static_cast<double>(a[i]) - b[i]));
    }
    total += a.size();
  };
  while (pos < signal.size()) {
    // Block sizes cycle by call count: {37, 1, 500} gives 37, 1, 500, 37, ... and the last block
    // is cut to what remains.
    const size_t n = std::min(blocks[call % blocks.size()], signal.size() - pos);
    fast.AcceptWaveform(signal.data() + pos, n);
    ref.AcceptWaveform(signal.data() + pos, n);
    pos += n;
    // Compared after every call, so both must release outputs at the same points, not only reach
    // the same total.
    compare(fast.PopAll(), ref.PopAll());
    ++call;
  }
  fast.Flush();
  ref.Flush();
  compare(fast.PopAll(), ref.PopAll());
  EXPECT_LE(worst, kTolerance);
  // Rules out a run where both produce nothing and the tolerance holds trivially.
  EXPECT_GT(total, 0u);
}

// Feeds fixed-size blocks, pops after each, then flushes, and returns the number of outputs over
// the whole stream.
size_t CountOutputs(AudioResampler& r, const std::vector<float>& signal, size_t block) {
  size_t total = 0;
  for (size_t pos = 0; pos < signal.size(); pos += block) {
    r.AcceptWaveform(signal.data() + pos, std::min(block, signal.size() - pos));
    total += r.PopAll().size();
  }
  r.Flush();
  return total + r.PopAll().size();
}

TEST(AudioResamplerTest, SincWindowValues) {
  // At x = 0 the sinc factor is skipped (|x| < 1e-9), so the value is exactly the window's 1.
  EXPECT_EQ(AudioResampler::SincWindow(0.0, 16.0), 1.0);
  // The cut-off test is |x| >= a, so the edge itself already gives 0.
  EXPECT_EQ(AudioResampler::SincWindow(16.0, 16.0), 0.0);
  EXPECT_EQ(AudioResampler::SincWindow(-16.5, 16.0), 0.0);
  // sin(pi) is not exactly 0 in doubles, hence a near rather than an equal check.
  EXPECT_NEAR(AudioResampler::SincWindow(1.0, 16.0), 0.0, 1e-15);
  EXPECT_NEAR(AudioResampler::SincWindow(0.5, 16.0),
              (0.5 * std::cos(M_PI * 0.5 / 16.0) + 0.5) * (std::sin(M_PI * 0.5) / (M_PI * 0.5)),
              1e-15);
  // The kernel is even in x; bit-equal values are required at -0.5 and 0.5.
  EXPECT_EQ(AudioResampler::SincWindow(-0.5, 16.0), AudioResampler::SincWindow(0.5, 16.0));
}

// With equal rates nothing is buffered: each block comes back at once, and Flush has nothing left
// to add.
TEST(AudioResamplerTest, EqualRatesPassBlocksThroughAtOnce) {
  AudioResampler r(16000, 16000, 16);
  const std::vector<float> a = {0.1f, -0.2f, 0.3f};
  const std::vector<float> b = {0.7f};
  r.AcceptWaveform(a.data(), a.size());
  EXPECT_EQ(r.PopAll(), a);
  r.AcceptWaveform(b.data(), b.size());
  EXPECT_EQ(r.PopAll(), b);
  r.Flush();
  EXPECT_TRUE(r.PopAll().empty());
}

TEST(AudioResamplerTest, UpsamplingHoldsBackOutputsNearTheBlockEnd) {
  AudioResampler r(8000, 16000, 16);
  const std::vector<float> block = TestSignal(100, 8000);
  r.AcceptWaveform(block.data(), block.size());
  // Positions 0, 0.5, ..., 81.5 lie below 100 - 18.
  EXPECT_EQ(r.PopAll().size(), 164u);
  // Flush raises the limit from 82 to the end of the input, 100: positions 82 to 99.5 give 36
  // more, 200 in all for 100 inputs.
  r.Flush();
  EXPECT_EQ(r.PopAll().size(), 36u);
  // next_pos_ already stands at 100, so ProduceBelow finds nothing below the limit.
  r.Flush();
  EXPECT_TRUE(r.PopAll().empty());
}

TEST(AudioResamplerTest, OutputCountsOverOneSecond) {
  const std::vector<float> s48 = TestSignal(48000, 48000);
  const std::vector<float> s44 = TestSignal(44100, 44100);
  // Block sizes run from single samples to the whole second in one call; the count must not depend
  // on the splitting.
  for (size_t block : {1u, 7u, 160u, 1000u, 48000u}) {
    AudioResampler r48(48000, 16000, 16);
    // Step 3 is exact, so positions 0, 3, ..., 47997 lie below 48000: 16000 outputs.
    EXPECT_EQ(CountOutputs(r48, s48, block), 16000u) << block;
    // 16000 additions of 2.75625 stay just below 44100, so one more output is due.
    AudioResampler r44(44100, 16000, 16);
    EXPECT_EQ(CountOutputs(r44, s44, block), 16001u) << block;
  }
}

TEST(AudioResamplerTest, ConstantInputStaysExactlyConstant) {
  // Reduced output rates (16000 / gcd) are 2, 320, 160, 16000 and 1: 8000 and 44100 get one table
  // row per phase, 48000 a single phase, while 22050 and 44101 share the 256-row grid and go
  // through Hermite interpolation between rows.
  for (int in_rate : {8000, 22050, 44100, 44101, 48000}) {
    for (float value : {0.5f, 0.25f, -0.3f, 0.7071f}) {
      AudioResampler r(in_rate, 16000, 16);
      const std::vector<float> s(3000, value);
      std::vector<float> out;
      for (size_t pos = 0; pos < s.size(); pos += 333) {
        r.AcceptWaveform(s.data() + pos, std::min<size_t>(333, s.size() - pos));
        const std::vector<float> part = r.PopAll();
        out.insert(out.end(), part.begin(), part.end());
      }
      r.Flush();
      const std::vector<float> tail = r.PopAll();
      out.insert(out.end(), tail.begin(), tail.end());
      ASSERT_FALSE(out.empty());
      for (size_t i = 0; i < out.size(); ++i) {
        // Each output is a weighted sum divided by the sum of the same weights, so for a constant
        // input the weights cancel; exact float equality is required for every output, edges
        // included.
        ASSERT_EQ(out[i], value) << in_rate << " output " << i << " of " << out.size();
      }
    }
  }
}

TEST(AudioResamplerTest, MatchesReferenceForRatePairsAndSplittings) {
  // Session rates are declared as floats and truncated: 22050.9 Hz converts at 22050 and 16000.6 Hz
  // at 16000 (a pass-through).
  const std::vector<std::pair<int, int>> pairs = {
      {8000, 16000},  {22050, 16000}, {44100, 16000},
      {48000, 16000}, {11025, 16000}, {static_cast<int>(22050.9f), 16000},
      {static_cast<int>(16000.6f), 16000}, {16001, 16000}, {44101, 16000},
      {7, 16000},     {16000, 44100}, {16000, 8000}};
  // Single samples, a cycle of uneven sizes, 160, 4096, and 100000, which is larger than any
  // signal here and so arrives in one call.
  const std::vector<std::vector<size_t>> splittings = {
      {1}, {37, 1, 500}, {160}, {4096}, {100000}};
  for (const auto& [in_rate, out_rate] : pairs) {
    // At 7 Hz, 20000 inputs would give about 45.7 million outputs; 30 give about 68600.
    const std::vector<float> signal = TestSignal(in_rate == 7 ? 30 : 20000, in_rate);
    for (const auto& blocks : splittings) {
      ExpectMatchesReference(in_rate, out_rate, 16, signal, blocks);
    }
  }
}

TEST(AudioResamplerTest, MatchesReferenceForOtherHalfWidths) {
  const std::vector<float> signal = TestSignal(5000, 44100);
  // 0 gives silence; 300 reaches beyond the tabulated range and is evaluated directly.
  for (int hw : {0, 1, 2, 8, 32, 64, 80, 300}) {
    // At 44.1 -> 16 kHz the reach is ceil(hw * 2.75625) taps per side: 80 gives 221, still
    // tabulated, 300 gives 827; at 8 -> 16 kHz the reach is hw itself. The 44.1 kHz signal serves
    // at 8 kHz too, as only its samples matter.
    ExpectMatchesReference(44100, 16000, hw, signal, {333});
    ExpectMatchesReference(8000, 16000, hw, signal, {1000});
  }
}

// Gain of AudioResampler(in_rate -> 16000, half-width 16) for a sine of `freq` Hz: output RMS over
// input RMS over one second, away from the stream's edges.
double SineGainTo16k(int in_rate, double freq) {
  std::vector<float> tone(static_cast<size_t>(in_rate));
  for (size_t i = 0; i < tone.size(); ++i) {
    const double t = static_cast<double>(i) / in_rate;
    // Amplitude 0.5, whose RMS 0.5 / sqrt(2) is the divisor in the gain below.
    tone[i] = static_cast<float>(0.5 * std::sin(2 * M_PI * freq * t));
  }
  AudioResampler r(in_rate, 16000, 16);
  r.AcceptWaveform(tone.data(), tone.size());
  r.Flush();
  const std::vector<float> out = r.PopAll();
  double energy = 0.0;
  // 1000 outputs are skipped at each end, where the kernel lacks taps.
  for (size_t i = 1000; i + 1000 < out.size(); ++i) energy += static_cast<double>(out[i]) * out[i];
  return std::sqrt(energy / static_cast<double>(out.size() - 2000)) / (0.5 / std::sqrt(2.0));
}

TEST(AudioResamplerTest, DownsamplingKeepsTheBandAndRemovesWhatWouldAlias) {
  // Tones the 16 kHz output can carry pass at full level; tones above its 8 kHz Nyquist frequency
  // would fold back into the speech band (12 kHz at 48 kHz to 4 kHz) and must be gone.
  for (int in_rate : {48000, 44100, 22050}) {
    for (double f : {300.0, 1000.0, 3000.0, 6000.0}) {
      EXPECT_NEAR(SineGainTo16k(in_rate, f), 1.0, 0.01) << in_rate << " " << f;
    }
    for (double f : {9000.0, 10000.0, 12000.0, 15000.0, 20000.0}) {
      // Only tones below the input's Nyquist frequency can be generated: at 22050 Hz the 15 and 20
      // kHz tones are skipped. A gain below 0.01 is more than 40 dB down.
      if (f < in_rate / 2.0) EXPECT_LT(SineGainTo16k(in_rate, f), 0.01) << in_rate << " " << f;
    }
  }
  EXPECT_NEAR(SineGainTo16k(8000, 1000.0), 1.0, 0.01);  // upsampling keeps its band too
}

TEST(AudioResamplerTest, LongStreamFollowsTheAccumulatedPosition) {
  // After a million outputs the position accumulated by repeated addition of 2.75625 has drifted
  // about 5e-5 samples away from k * 2.75625; the outputs must follow the accumulated position.
  const size_t n = 2800000;
  // 2.8 million inputs give about 1.016 million outputs, past the million outputs the drift above
  // refers to.
  const std::vector<float> signal = TestSignal(n, 44100);
  AudioResampler r(44100, 16000, 16);
  std::vector<float> out;
  for (size_t pos = 0; pos < n; pos += 4096) {
    r.AcceptWaveform(signal.data() + pos, std::min<size_t>(4096, n - pos));
    const std::vector<float> part = r.PopAll();
    out.insert(out.end(), part.begin(), part.end());
  }
  r.Flush();
  const std::vector<float> tail = r.PopAll();
  out.insert(out.end(), tail.begin(), tail.end());

  const double step = 44100.0 / 16000.0;
  double p = 0.0;
  size_t k = 0;
  double worst = 0.0;
  // Expected positions are accumulated by the same repeated addition, so they share its rounding.
  for (; p < static_cast<double>(n); p += step, ++k) {
    ASSERT_LT(k, out.size());
    // Checks every 61st output and all of the last 2000, which include the flushed ones.
    if (k % 61 != 0 && k + 2000 < out.size()) continue;
    const double base = std::floor(p);
    double acc = 0.0;
    double wsum = 0.0;
    // The kernel is stretched to the 8 kHz output Nyquist: 16 output periods, 44.1 input samples.
    for (int i = -44; i <= 45; ++i) {
      const int64_t j = static_cast<int64_t>(base) + i;
      if (j < 0 || j >= static_cast<int64_t>(n)) continue;
      // Distance in input samples over the step gives periods of the 16 kHz output, the unit the
      // half-width 16 is in.
      const double w = ReferenceResampler::Kernel((i - (p - base)) / step, 16.0);
      acc += signal[j] * w;
      wsum += w;
    }
    const float expected = static_cast<float>(acc / wsum);
    worst = std::max(worst, std::fabs(static_cast<double>(out[k]) - expected));
  }
  // The loop stops at the first position at or past the input's end, the limit Flush uses, so the
  // counts must agree.
  EXPECT_EQ(k, out.size());
  EXPECT_LE(worst, kTolerance);
}

TEST(AudioResamplerTest, AcceptAfterFlushContinuesLikeTheReference) {
  const std::vector<float> signal = TestSignal(3000, 22050);
  AudioResampler fast(22050, 16000, 16);
  ReferenceResampler ref(22050, 16000, 16);
  // Each round accepts 1000 samples and flushes; the outputs flushed near the block end lack the
  // next block's taps, and the reference must produce the same values round after round.
  for (size_t pos : {0u, 1000u, 2000u}) {
    fast.AcceptWaveform(signal.data() + pos, 1000);
    ref.AcceptWaveform(signal.data() + pos, 1000);
    fast.Flush();
    ref.Flush();
    const std::vector<float> a = fast.PopAll();
    const std::vector<float> b = ref.PopAll();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], kTolerance);
  }
}

TEST(AudioResamplerTest, ResetStartsAFreshStream) {
  const std::vector<float> signal = TestSignal(5000, 44100);
  AudioResampler used(44100, 16000, 16);
  used.AcceptWaveform(signal.data(), 3210);
  // Reset drops the 3210 buffered samples, pending outputs and position while the rates and kernel
  // table stay.
  used.Reset();
  EXPECT_TRUE(used.PopAll().empty());
  AudioResampler fresh(44100, 16000, 16);
  used.AcceptWaveform(signal.data(), signal.size());
  fresh.AcceptWaveform(signal.data(), signal.size());
  used.Flush();
  fresh.Flush();
  // Exact vector equality: a reset object must be indistinguishable from a new one.
  EXPECT_EQ(used.PopAll(), fresh.PopAll());
}

TEST(AudioResamplerTest, IsSupportedRate) {
  // 1.9 and 16000.6 pass since their integer parts, 1 and 16000, are in range; 2147483520 is the
  // largest float below 2^31.
  for (float ok : {1.0f, 1.9f, 8000.0f, 16000.5f, 16000.6f, 44100.0f, 2147483520.0f}) {
    EXPECT_TRUE(AudioResampler::IsSupportedRate(ok)) << ok;
  }
  // -0.0 fails rate >= 1 just as 0 does; 0.99 truncates to 0; 2^31 is one past INT32_MAX.
  for (float bad : {0.0f, -0.0f, 0.99f, -1.0f, -16000.0f, 2147483648.0f, 3e9f,
                    std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(AudioResampler::IsSupportedRate(bad)) << bad;
  }
}

TEST(AudioResamplerTest, NonPositiveRatesProduceNothingAndReturn) {
  const std::vector<float> signal = TestSignal(1000, 8000);
  for (const auto& [in_rate, out_rate] :
       std::vector<std::pair<int, int>>{{0, 16000}, {-8000, 16000}, {8000, 0}, {0, 0}}) {
    // Without usable_ the step would be 0 for in_rate 0 and negative for -8000, and ProduceBelow
    // would never pass its limit; usable_ makes AcceptWaveform and Flush return first.
    AudioResampler r(in_rate, out_rate, 16);
    r.AcceptWaveform(signal.data(), signal.size());
    r.Flush();
    EXPECT_TRUE(r.PopAll().empty()) << in_rate << " -> " << out_rate;
  }
}

TEST(AudioResamplerTest, NullOrEmptyBlocksAreIgnored) {
  AudioResampler r(8000, 16000, 16);
  // A null pointer with a positive count is dropped before the buffer is touched, here on the
  // resampling path and below on the pass-through path.
  r.AcceptWaveform(nullptr, 100);
  r.AcceptWaveform(nullptr, 0);
  r.Flush();
  EXPECT_TRUE(r.PopAll().empty());
  AudioResampler same(16000, 16000, 16);
  same.AcceptWaveform(nullptr, 5);
  EXPECT_TRUE(same.PopAll().empty());
}

}  // namespace
}  // namespace orvane
