// Everything a host can get wrong, through the C interface: one group of cases per row of
// docs/bad-input.md. Each case checks the documented answer (an error or a harmless effect) and
// that the library keeps working afterwards.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "json_validator.h"
#include "orvane.h"
#include "orvane/feature_pipeline.h"
#include "orvane/logger.h"
#include "recording_module.h"
#include "temp_dir.h"

namespace orvane {
namespace {

using testing_support::CallLog;
using testing_support::IsValidJson;
using testing_support::RegisterRecorder;

// Used both as sample values and as declared rates below.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A pipeline of one recorder module, so that what reaches the modules can be inspected.
class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orvane_set_log_level(5);  // the failures provoked here would each log an error line
    log_ = std::make_shared<CallLog>();
    // The recorder writes into log_, which the fixture keeps, so each test can read what reached
    // the module.
    RegisterRecorder("bad-input-recorder", log_);
    pipeline_ = orvane_pipeline_new();
    // A null configuration text is accepted here.
    ASSERT_EQ(orvane_pipeline_add_module(pipeline_, "bad-input-recorder", nullptr), 0);
    ASSERT_EQ(orvane_pipeline_build(pipeline_), 0);
  }
  void TearDown() override {
    orvane_pipeline_free(pipeline_);
    // Restores the level the other tests run at.
    orvane_set_log_level(2);
  }

  // Total samples over all recorded frames since the last Clear, read under the log's mutex.
  uint64_t SamplesRecorded() {
    std::lock_guard<std::mutex> lock(log_->mutex);
    uint64_t total = 0;
    for (const auto& f : log_->frames) total += f.num_samples;
    return total;
  }

  std::shared_ptr<CallLog> log_;
  orvane_pipeline_t* pipeline_ = nullptr;
};

TEST_F(BadInputTest, NullHandlesAndPointersGetTheDocumentedAnswers) {
  short pcm[4] = {1, 2, 3, 4};
  // A known last error is set first, so the check after the calls below can tell whether any
  // null-argument call overwrote it.
  std::string error_before = "unknown module: sentinel";
  orvane_pipeline_add_module(pipeline_, "sentinel", nullptr);
  ASSERT_EQ(orvane_last_error(), error_before);

  // Status-returning calls give -1 for a null pipeline, name or directory.
  EXPECT_EQ(orvane_pipeline_add_module(nullptr, "vad", "{}"), -1);
  EXPECT_EQ(orvane_pipeline_add_module(pipeline_, nullptr, "{}"), -1);
  EXPECT_EQ(orvane_pipeline_set_backend(nullptr, 1), -1);
  EXPECT_EQ(orvane_pipeline_set_model_dir(nullptr, "/tmp"), -1);
  EXPECT_EQ(orvane_pipeline_set_model_dir(pipeline_, nullptr), -1);
  EXPECT_EQ(orvane_pipeline_build(nullptr), -1);
  EXPECT_EQ(orvane_ensure_models(nullptr), -1);
  // Null handles give null, 0 samples taken, or the empty document "{}", never an error text.
  EXPECT_EQ(orvane_session_new(nullptr, 16000.0f), nullptr);
  EXPECT_EQ(orvane_accept_waveform_s16(nullptr, pcm, 4), 0);
  EXPECT_EQ(orvane_accept_waveform_f32(nullptr, nullptr, 4), 0);
  EXPECT_EQ(orvane_accept_waveform_bytes(nullptr, pcm, 8), 0);
  EXPECT_STREQ(orvane_partial_result(nullptr), "{}");
  EXPECT_STREQ(orvane_result(nullptr), "{}");
  EXPECT_STREQ(orvane_final_result(nullptr), "{}");
  EXPECT_EQ(orvane_transcribe_file(nullptr, "x.wav"), nullptr);
  EXPECT_EQ(orvane_transcribe_file(pipeline_, nullptr), nullptr);
  EXPECT_EQ(orvane_transcribe_buffer(nullptr, pcm, 4, 16000.0f), nullptr);
  EXPECT_EQ(orvane_transcribe_buffer(pipeline_, nullptr, 4, 16000.0f), nullptr);
  orvane_session_reset(nullptr);
  orvane_session_free(nullptr);
  orvane_pipeline_free(nullptr);
  // None of these touched the last error.
  EXPECT_EQ(orvane_last_error(), error_before);

  // The one null argument here that does set the last error.
  EXPECT_EQ(orvane_pipeline_preset(nullptr), nullptr);
  EXPECT_STREQ(orvane_last_error(), "preset name is null");

  orvane_session_t* s = orvane_session_new(pipeline_, 16000.0f);
  ASSERT_NE(s, nullptr);
  // With a live session, a null sample pointer and a positive count take nothing, and nothing
  // reaches the recorder.
  EXPECT_EQ(orvane_accept_waveform_s16(s, nullptr, 4), 0);
  EXPECT_EQ(orvane_accept_waveform_f32(s, nullptr, 4), 0);
  EXPECT_EQ(orvane_accept_waveform_bytes(s, nullptr, 8), 0);
  EXPECT_EQ(SamplesRecorded(), 0u);
  EXPECT_TRUE(log_->frames.empty());
  orvane_session_free(s);
}

TEST_F(BadInputTest, NegativeCountsChangeNothing) {
  orvane_session_t* s = orvane_session_new(pipeline_, 16000.0f);
  ASSERT_NE(s, nullptr);
  short pcm[8] = {0};
  float f[8] = {0};
  // Every negative count, INT_MIN included, whose negation does not fit an int, is expected to
  // take nothing.
  for (int n : {-1, -2, -8, INT_MIN, INT_MIN + 1}) {
    EXPECT_EQ(orvane_accept_waveform_s16(s, pcm, n), 0);
    EXPECT_EQ(orvane_accept_waveform_f32(s, f, n), 0);
    EXPECT_EQ(orvane_accept_waveform_bytes(s, pcm, n), 0);
  }
  EXPECT_TRUE(log_->frames.empty());
  // The stream then starts at sample 0 as if nothing had happened.
  orvane_accept_waveform_f32(s, f, 8);
  ASSERT_EQ(log_->frames.size(), 1u);
  EXPECT_EQ(log_->frames[0].start_sample, 0u);

  // A one-shot buffer with a negative count is an empty recording.
  const char* doc = orvane_transcribe_buffer(pipeline_, pcm, -5, 16000.0f);
  ASSERT_NE(doc, nullptr);
  EXPECT_STREQ(doc, "{\"text\":\"done 0\",\"is_final\":true}");
  orvane_session_free(s);
}

TEST_F(BadInputTest, UnusableRatesAreRefused) {
  // 0.5 and 0.999 truncate to 0, FLT_MIN and the subnormal 1e-40 are positive yet below 1, and
  // FLT_MAX, 2^31 and 3e9 exceed INT32_MAX; each fails IsSupportedRate's finite, 1 to 2^31 range.
  const float rates[] = {0.0f,  -0.0f, -1.0f, -16000.0f, kNaN,    kInf,          -kInf,
                         0.5f,  0.999f, FLT_MIN, 1e-40f, FLT_MAX, 2147483648.0f, 3e9f};
  for (float rate : rates) {
    SCOPED_TRACE(rate);
    // Another failure first, so that the next check shows session_new wrote its own error text.
    orvane_pipeline_add_module(pipeline_, "other-error", nullptr);  // a different last error
    EXPECT_EQ(orvane_session_new(pipeline_, rate), nullptr);
    EXPECT_STREQ(orvane_last_error(), "session creation failed");
    short pcm[4] = {0};
    // The one-shot call answers with an error document rather than null.
    const char* doc = orvane_transcribe_buffer(pipeline_, pcm, 4, rate);
    EXPECT_STREQ(doc, "{\"is_final\":true,\"error\":\"session creation failed\"}");
  }
  // None of the refused rates let a sample through.
  EXPECT_TRUE(log_->frames.empty());
}

TEST_F(BadInputTest, ExtremeUsableRatesStayBounded) {
  // 1 Hz: every input sample becomes 16000 output samples (one more from the rounding of the
  // accumulated position), all finite. The very last one sits just below the end of the input,
  // where almost no kernel weight is left, and comes out near 0 instead of 0.5.
  orvane_session_t* slow = orvane_session_new(pipeline_, 1.0f);
  ASSERT_NE(slow, nullptr);
  float ones[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  orvane_accept_waveform_f32(slow, ones, 4);
  orvane_final_result(slow);
  EXPECT_EQ(SamplesRecorded(), 64001u);
  size_t off = 0;
  for (const auto& f : log_->frames) {
    for (float x : f.samples) {
      ASSERT_TRUE(std::isfinite(x));
      // For a constant 0.5 the renormalised weights give 0.5 back; the bound also catches
      // overshoot from the sinc's negative lobes.
      ASSERT_LE(std::fabs(x), 0.5f + 1e-6f);
      if (std::fabs(x - 0.5f) > 1e-6f) ++off;
    }
  }
  EXPECT_LE(off, 1u);
  orvane_session_free(slow);

  // The largest float rate below 2^31 Hz: about one output sample per 134000 input samples.
  log_->Clear();
  // The step is 2147483520 / 16000 = 134217.72 input samples and the kernel, evaluated directly,
  // reaches about 2.1 million samples per side, far past the 400000 given; the resampler produces
  // nothing before the flush, which yields the outputs at 0, 134217.72 and 268435.44, three in
  // all.
  orvane_session_t* fast = orvane_session_new(pipeline_, 2147483520.0f);
  ASSERT_NE(fast, nullptr);
  std::vector<float> block(400000, 0.25f);
  orvane_accept_waveform_f32(fast, block.data(), static_cast<int>(block.size()));
  orvane_final_result(fast);
  EXPECT_LE(SamplesRecorded(), 4u);
  for (const auto& f : log_->frames) {
    // Every tap holds 0.25, so renormalisation gives 0.25 back.
    for (float x : f.samples) EXPECT_FLOAT_EQ(x, 0.25f);
  }
  orvane_session_free(fast);
}

TEST_F(BadInputTest, NonFiniteSamplesDoNotPoisonTheResampledStream) {
  orvane_session_t* s = orvane_session_new(pipeline_, 44100.0f);
  ASSERT_NE(s, nullptr);
  std::vector<float> bad = {kNaN, kInf, -kInf, FLT_MAX, -FLT_MAX, kNaN};
  // Six non-finite or extreme samples open the stream, then two seconds of 0.1 follow.
  orvane_accept_waveform_f32(s, bad.data(), static_cast<int>(bad.size()));
  std::vector<float> good(44100, 0.1f);
  orvane_accept_waveform_f32(s, good.data(), static_cast<int>(good.size()));
  orvane_accept_waveform_f32(s, good.data(), static_cast<int>(good.size()));
  orvane_final_result(s);
  // Only outputs whose kernel reaches the bad samples may be non-finite: at 44.1 -> 16 kHz the
  // kernel spans 45 input samples on each side, so that is the first 19 of the 32000.
  std::vector<float> out;
  for (const auto& f : log_->frames) out.insert(out.end(), f.samples.begin(), f.samples.end());
  ASSERT_GE(out.size(), 32000u);
  size_t first_finite_run = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    // Ends as one past the last non-finite output; every output after it is finite.
    if (!std::isfinite(out[i])) first_finite_run = i + 1;
  }
  // Output k sits at 2.75625 k and its first tap is the floor of that minus 44: k = 18 (49.61,
  // first tap 5) still reaches sample 5, k = 19 (52.37, first tap 8) does not, so only indices 0
  // to 18 may be non-finite.
  EXPECT_LE(first_finite_run, 19u);
  // Far from the bad samples the level is back at 0.1.
  EXPECT_NEAR(out[out.size() / 2], 0.1f, 1e-5f);
  EXPECT_TRUE(IsValidJson(orvane_final_result(s)));
  orvane_session_free(s);
}

TEST_F(BadInputTest, NonFiniteSamplesReachModulesUnchangedOnTheDirectPath) {
  // At 16 kHz the samples pass straight through, NaN and infinities included, in one frame.
  orvane_session_t* s = orvane_session_new(pipeline_, 16000.0f);
  ASSERT_NE(s, nullptr);
  float bad[3] = {kNaN, kInf, -kInf};
  orvane_accept_waveform_f32(s, bad, 3);
  ASSERT_EQ(log_->frames.size(), 1u);
  EXPECT_TRUE(std::isnan(log_->frames[0].samples[0]));
  EXPECT_TRUE(std::isinf(log_->frames[0].samples[1]));
  orvane_session_free(s);
}

TEST(BadInputFrontEnd, VoiceActivityCountsNaNBlocksAsUnvoiced) {
  // A pipeline of the voice activity module alone, outside the fixture.
  orvane_pipeline_t* p = orvane_pipeline_new();
  ASSERT_EQ(orvane_pipeline_add_module(p, "vad", nullptr), 0);
  orvane_session_t* s = orvane_session_new(p, 16000.0f);
  ASSERT_NE(s, nullptr);
  std::vector<float> nan_block(1600, kNaN);
  std::vector<float> loud(1600, 0.5f);
  orvane_accept_waveform_f32(s, nan_block.data(), 1600);
  orvane_accept_waveform_f32(s, loud.data(), 1600);
  orvane_set_log_level(Debug);
  ::testing::internal::CaptureStderr();
  // The debug line expected from the final result goes to stderr and is captured here.
  orvane_final_result(s);
  const std::string log = ::testing::internal::GetCapturedStderr();
  orvane_set_log_level(Info);
  // 1600 of the 3200 samples voiced: the NaN block counts as unvoiced, the loud block as voiced.
  EXPECT_NE(log.find("voiced=1600/3200"), std::string::npos) << log;
  orvane_session_free(s);
  orvane_pipeline_free(p);
}

TEST(BadInputFrontEnd, FilterbankRecoversAfterNonFiniteSamples) {
  FeaturePipeline fbank;
  ASSERT_TRUE(fbank.valid());
  std::vector<float> block(1600, 0.0f);
  // A 0.1-amplitude sine, so frames before and after the bad samples carry ordinary energy.
  for (size_t i = 0; i < block.size(); ++i) block[i] = 0.1f * std::sin(0.3f * static_cast<float>(i));
  fbank.AcceptWaveform(block.data(), block.size());
  const float bad[4] = {kNaN, kInf, -kInf, kNaN};
  // Four non-finite samples at stream positions 1600 to 1603.
  fbank.AcceptWaveform(bad, 4);
  // Three more clean blocks, 6404 samples in all.
  for (int k = 0; k < 3; ++k) fbank.AcceptWaveform(block.data(), block.size());
  const size_t dim = static_cast<size_t>(fbank.options().num_mel_bins);
  std::vector<float> feats = fbank.PopFrames(fbank.num_frames_ready());
  const size_t frames = feats.size() / dim;
  ASSERT_GT(frames, 30u);
  // Frames that do not overlap the four bad samples (one frame length after them) are finite.
  const size_t shift = static_cast<size_t>(fbank.frame_shift());
  const size_t length = static_cast<size_t>(fbank.frame_length());
  size_t finite_frames = 0;
  for (size_t f = 0; f < frames; ++f) {
    const size_t begin = f * shift;
    // Frames starting at or before 1604 and ending after 1600 count as touching the bad samples.
    const bool overlaps = begin < 1604 + 1 && begin + length > 1600;
    bool finite = true;
    for (size_t b = 0; b < dim; ++b) finite = finite && std::isfinite(feats[f * dim + b]);
    if (!overlaps) {
      EXPECT_TRUE(finite) << "frame " << f;
      ++finite_frames;
    }
  }
  // At most four frames may count as overlapping.
  EXPECT_GT(finite_frames, frames - 5);
}

TEST_F(BadInputTest, HugeBlocksArriveWhole) {
  // About four minutes at 16 kHz in one call, then the same as bytes with an odd last byte.
  const int n = 4000000;
  std::vector<short> pcm(static_cast<size_t>(n), 1000);
  orvane_session_t* s = orvane_session_new(pipeline_, 16000.0f);
  ASSERT_NE(s, nullptr);
  orvane_accept_waveform_s16(s, pcm.data(), n);
  // 2001 bytes hold 1000 whole 16-bit samples; the odd last byte adds none, as the expected
  // 4001000 below shows.
  orvane_accept_waveform_bytes(s, pcm.data(), 2 * 1000 + 1);
  EXPECT_EQ(SamplesRecorded(), static_cast<uint64_t>(n) + 1000);
  const std::string doc = orvane_final_result(s);
  EXPECT_NE(doc.find("\"samples_seen\":4001000"), std::string::npos) << doc;
  orvane_session_free(s);

  // Resampled from 48 kHz: a third as many samples, exactly, once flushed.
  log_->Clear();
  s = orvane_session_new(pipeline_, 48000.0f);
  ASSERT_NE(s, nullptr);
  std::vector<float> f(3000000, 0.01f);
  orvane_accept_waveform_f32(s, f.data(), static_cast<int>(f.size()));
  orvane_final_result(s);
  // At 48 kHz the step is exactly 3, so the flushed stream yields positions 0, 3, ..., 2999997:
  // one million outputs.
  EXPECT_EQ(SamplesRecorded(), 1000000u);
  orvane_session_free(s);
}

// Malformed WAV files given to orvane_transcribe_file: an error document naming the problem.
std::string Le32(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}
std::string Le16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// A 16-byte fmt chunk; byte rate (rate * 2) and block align (2) are those of 16-bit mono whatever
// `bits` says.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return "fmt " + Le32(16) + Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * 2) + Le16(2) +
         Le16(bits);
}
// The RIFF size field counts the "WAVE" tag plus all chunks.
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(4 + chunks.size()) + "WAVE" + chunks; }

TEST_F(BadInputTest, MalformedWavFilesGiveErrorDocuments) {
  const testing_support::TempDir temp;
  const std::string dir = temp.path();
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;  // a prefix of the expected "error" text; null: a successful read
  };
  // Eight bytes, four 16-bit samples: the count the successful cases expect.
  const std::string pcm(8, '\x10');
  // From no header through truncated and misordered chunks to unsupported encodings; no_data.wav's
  // LIST chunk claims almost 4 GiB, so the chunk scan runs off the file's end, and rates 0 and
  // 0xFFFFFFFF are read but refused by session creation like the rates above.
  const Case cases[] = {
      {"empty.wav", "", "not a RIFF/WAVE file: "},
      {"eleven.wav", "RIFF1234WAV", "not a RIFF/WAVE file: "},
      {"text.wav", "hello, this is not audio at all", "not a RIFF/WAVE file: "},
      {"header_only.wav", Riff(""), "unexpected EOF while scanning chunks"},
      {"cut_header.wav", Riff("fmt "), "unexpected EOF while scanning chunks"},
      {"small_fmt.wav", Riff("fmt " + Le32(4) + "abcd"), "fmt chunk too small"},
      {"data_first.wav", Riff("data" + Le32(8) + pcm), "data chunk before fmt"},
      {"double.wav", Riff(Fmt(3, 1, 16000, 64) + "data" + Le32(8) + pcm),
       "unsupported WAV encoding: 64-bit float; supported: "},
      {"extensible.wav", Riff(Fmt(0xFFFE, 1, 16000, 16) + "data" + Le32(8) + pcm),
       "unsupported WAV encoding: WAVE_FORMAT_EXTENSIBLE without its sub-format"},
      {"eight_bit.wav", Riff(Fmt(1, 1, 16000, 8) + "data" + Le32(8) + pcm),
       "unsupported WAV encoding: 8-bit integer PCM"},
      {"mu_law.wav", Riff(Fmt(7, 1, 16000, 8) + "data" + Le32(8) + pcm),
       "unsupported WAV encoding: mu-law (compressed)"},
      {"no_channels.wav", Riff(Fmt(1, 0, 16000, 16) + "data" + Le32(8) + pcm), "channels=0"},
      {"no_data.wav", Riff(Fmt(1, 1, 16000, 16) + "LIST" + Le32(0xFFFFFFF0u)),
       "unexpected EOF while scanning chunks"},
      {"zero_rate.wav", Riff(Fmt(1, 1, 0, 16) + "data" + Le32(8) + pcm), "session creation failed"},
      {"huge_rate.wav", Riff(Fmt(1, 1, 0xFFFFFFFFu, 16) + "data" + Le32(8) + pcm),
       "session creation failed"},
      // 24-bit and float files are read as well (4 samples each).
      {"pcm24.wav", Riff(Fmt(1, 1, 16000, 24) + "data" + Le32(12) + std::string(12, '\x10')),
       nullptr},
      {"float.wav", Riff(Fmt(3, 1, 16000, 32) + "data" + Le32(16) + std::string(16, '\x10')),
       nullptr},
      // A data chunk that claims 4 GiB: only the bytes present are read.
      {"streaming.wav", Riff(Fmt(1, 1, 16000, 16) + "data" + Le32(0xFFFFFFFFu) + pcm), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/orvane_bad_input_" + c.name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty case leaves a zero-length file.
    if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    const std::string doc = orvane_transcribe_file(pipeline_, path.c_str());
    EXPECT_TRUE(IsValidJson(doc)) << doc;
    if (c.message == nullptr) {
      // A successful read gives a final document with four samples: 12 bytes of 24-bit, 16 of
      // 32-bit float, or the 8 bytes present of a 16-bit chunk.
      EXPECT_EQ(doc, "{\"text\":\"done 4\",\"is_final\":true,\"samples_seen\":4}");
    } else {
      // rfind at position 0 is a prefix test: the document must open with the error object and the
      // expected message.
      EXPECT_EQ(doc.rfind(std::string("{\"is_final\":true,\"error\":\"") + c.message, 0), 0u) << doc;
    }
    std::remove(path.c_str());
  }
  // A path that is missing, or a directory.
  for (const std::string& path : {dir + "/orvane_no_such_file.wav", dir}) {
    // Only that an error field appears is checked, not its text.
    const std::string doc = orvane_transcribe_file(pipeline_, path.c_str());
    EXPECT_TRUE(IsValidJson(doc)) << doc;
    EXPECT_NE(doc.find("\"error\":"), std::string::npos) << doc;
  }
}

TEST_F(BadInputTest, UnknownNamesAreReportedByName) {
  // Empty, wrong case, a trailing space, an unknown name, and a module name that is no preset; the
  // error repeats the name as given.
  for (const char* name : {"", "Transcribe", "transcribe ", "no-such-preset", "vad"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(orvane_pipeline_preset(name), nullptr);
    EXPECT_EQ(std::string(orvane_last_error()), std::string("preset not found or build failed: ") + name);
  }
  // Module names match exactly: upper case, a trailing newline, invalid bytes and a preset's name
  // are all unknown, with -2.
  for (const char* name : {"", "ORVANE", "orvane\n", "\xff\xfe", "transcribe"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(orvane_pipeline_add_module(pipeline_, name, "{}"), -2);
    EXPECT_EQ(std::string(orvane_last_error()), std::string("unknown module: ") + name);
  }
  const std::string long_name(100000, 'x');
  // A 100000-character name is refused the same way.
  EXPECT_EQ(orvane_pipeline_add_module(pipeline_, long_name.c_str(), nullptr), -2);
  // The failed additions left the pipeline as it was: one module, still built.
  orvane_session_t* s = orvane_session_new(pipeline_, 16000.0f);
  ASSERT_NE(s, nullptr);
  // Still one initialisation: the failed additions did not trigger another.
  EXPECT_EQ(log_->inits, 1);
  orvane_session_free(s);
}

// Other modules' texts are carried unparsed; the recogniser reads its own (a JSON object) and
// refuses anything else at build time.
TEST_F(BadInputTest, ConfigurationTextIsCarriedUnparsed) {
  // Truncated JSON, empty text, JSON null, invalid bytes, a number beyond double's range, and deep
  // nesting.
  const char* const configs[] = {"{", "", "null", "\xff\xfe\xfd", "{\"beam\": -1e309}",
                                 "[[[[[[[[[[[[[[[[[[[["};
  for (const char* config : configs) {
    SCOPED_TRACE(config);
    orvane_pipeline_t* bad = orvane_pipeline_new();
    EXPECT_EQ(orvane_pipeline_add_module(bad, "orvane", config), 0);
    // Only non-empty texts are checked here: the recogniser must refuse each at build with an
    // error naming its configuration.
    if (config[0] != '\0') {
      EXPECT_EQ(orvane_pipeline_build(bad), -1);
      EXPECT_NE(std::string(orvane_last_error()).find("orvane configuration"), std::string::npos);
    }
    orvane_pipeline_free(bad);
    orvane_pipeline_t* p = orvane_pipeline_new();
    // The other modules, recorder included, take every text as it is, and the pipeline builds.
    for (const char* module : {"vad", "punctuation", "noise", "bad-input-recorder"}) {
      EXPECT_EQ(orvane_pipeline_add_module(p, module, config), 0);
    }
    EXPECT_EQ(orvane_pipeline_build(p), 0);
    // The recorder received the text byte for byte.
    EXPECT_EQ(log_->last_config, config);
    short pcm[160] = {0};
    // A short silent buffer still yields valid JSON with each of those texts loaded.
    const char* doc = orvane_transcribe_buffer(p, pcm, 160, 16000.0f);
    EXPECT_TRUE(IsValidJson(doc)) << doc;
    orvane_pipeline_free(p);
  }
}

TEST_F(BadInputTest, OddBackendsAndModelDirectoriesFallBack) {
  // Any backend number, out-of-range ones included, is accepted and the pipeline still builds.
  for (int backend : {-1, 0, 3, 99, INT_MIN, INT_MAX}) {
    EXPECT_EQ(orvane_pipeline_set_backend(pipeline_, backend), 0);
    EXPECT_EQ(orvane_pipeline_build(pipeline_), 0);
  }
  // An empty path, a missing directory and a device file; ensuring models still reports success.
  for (const char* dir : {"", "/nonexistent/orvane/models", "/dev/null"}) {
    EXPECT_EQ(orvane_pipeline_set_model_dir(pipeline_, dir), 0);
    EXPECT_EQ(orvane_ensure_models(pipeline_), 0);
  }
  // Out-of-range log levels are accepted; level 5 is then set again.
  for (int level : {-5, INT_MIN, 7, INT_MAX}) orvane_set_log_level(level);
  orvane_set_log_level(5);
  short pcm[16] = {0};
  EXPECT_TRUE(IsValidJson(orvane_transcribe_buffer(pipeline_, pcm, 16, 16000.0f)));
}

TEST_F(BadInputTest, CallsAfterFinalKeepTheSessionConsistent) {
  orvane_session_t* s = orvane_session_new(pipeline_, 16000.0f);
  ASSERT_NE(s, nullptr);
  short pcm[100] = {0};
  orvane_accept_waveform_s16(s, pcm, 100);
  const std::string final_doc = orvane_final_result(s);
  EXPECT_EQ(final_doc, "{\"text\":\"done 100\",\"is_final\":true,\"samples_seen\":100}");
  // Audio after the final result still reaches the modules; the document stays final and the
  // modules are not finalised a second time.
  orvane_accept_waveform_s16(s, pcm, 100);
  EXPECT_EQ(SamplesRecorded(), 200u);
  // The text stays that of the first final result while samples_seen grows to 200.
  EXPECT_EQ(std::string(orvane_partial_result(s)),
            "{\"text\":\"done 100\",\"is_final\":true,\"samples_seen\":200}");
  orvane_final_result(s);
  // The second final result did not finalise the modules again.
  EXPECT_EQ(log_->finalizes, 1);
  orvane_session_reset(s);
  // A second reset in a row is harmless.
  orvane_session_reset(s);
  // After a reset the document is no longer final.
  EXPECT_STREQ(orvane_partial_result(s), "{\"is_final\":false}");
  orvane_accept_waveform_s16(s, pcm, 10);
  EXPECT_EQ(SamplesRecorded(), 210u);
  EXPECT_EQ(log_->finalizes, 1);
  EXPECT_NE(std::string(orvane_final_result(s)).find("\"is_final\":true"), std::string::npos);
  // After the reset, the next final result finalises the modules once more.
  EXPECT_EQ(log_->finalizes, 2);
  orvane_session_free(s);
}

TEST_F(BadInputTest, PipelineFreedBeforeItsSessionsIsTolerated) {
  for (const char* preset : {"transcribe", "analytics"}) {
    SCOPED_TRACE(preset);
    // Both presets, each with a 16 kHz session and a resampled 44.1 kHz one, both outliving the
    // pipeline.
    orvane_pipeline_t* p = orvane_pipeline_preset(preset);
    ASSERT_NE(p, nullptr);
    orvane_session_t* a = orvane_session_new(p, 16000.0f);
    orvane_session_t* b = orvane_session_new(p, 44100.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Sessions keep working after the pipeline is freed; b also survives a reset.
    orvane_pipeline_free(p);
    std::vector<short> pcm(16000, 500);
    orvane_accept_waveform_s16(a, pcm.data(), 16000);
    orvane_accept_waveform_s16(b, pcm.data(), 16000);
    EXPECT_TRUE(IsValidJson(orvane_final_result(a)));
    orvane_session_reset(b);
    orvane_accept_waveform_s16(b, pcm.data(), 16000);
    EXPECT_TRUE(IsValidJson(orvane_final_result(b)));
    orvane_session_free(b);
    orvane_session_free(a);
  }
}

TEST_F(BadInputTest, RebuildAndModulesAddedAfterBuild) {
  orvane_pipeline_t* p = orvane_pipeline_preset("transcribe");
  ASSERT_NE(p, nullptr);
  orvane_session_t* before = orvane_session_new(p, 16000.0f);
  // A module added after the build is not initialised until the next build; sessions opened in
  // between run it as it is, and that must be harmless.
  ASSERT_EQ(orvane_pipeline_add_module(p, "orvane", nullptr), 0);
  ASSERT_EQ(orvane_pipeline_add_module(p, "bad-input-recorder", nullptr), 0);
  orvane_session_t* between = orvane_session_new(p, 16000.0f);
  ASSERT_NE(between, nullptr);
  EXPECT_EQ(log_->inits, 1);  // only the fixture's pipeline
  ASSERT_EQ(orvane_pipeline_build(p), 0);
  // Opened after the rebuild at 22050 Hz, so this one also resamples.
  orvane_session_t* after = orvane_session_new(p, 22050.0f);
  std::vector<short> pcm(8000, 300);
  // Sessions opened before, between and after the rebuild each take 8000 samples and must give
  // valid JSON.
  for (orvane_session_t* s : {before, between, after}) {
    ASSERT_NE(s, nullptr);
    orvane_accept_waveform_s16(s, pcm.data(), 8000);
    EXPECT_TRUE(IsValidJson(orvane_final_result(s)));
  }
  for (orvane_session_t* s : {before, between, after}) orvane_session_free(s);
  orvane_pipeline_free(p);
}

TEST_F(BadInputTest, ConcurrentCallsOnOneSessionAreSerialised) {
  // Hosts are allowed to do this; the session lock keeps the modules from running at once.
  orvane_session_t* s = orvane_session_new(pipeline_, 8000.0f);
  ASSERT_NE(s, nullptr);
  std::vector<std::thread> threads;
  // Four threads, 50 blocks of 800 samples each; thread 0 also takes a final result every 10th
  // block and thread 1 resets every 7th, so resets and finals interleave with feeding.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([s, t] {
      std::vector<short> pcm(800, static_cast<short>(100 * t));
      for (int i = 0; i < 50; ++i) {
        orvane_accept_waveform_s16(s, pcm.data(), 800);
        if (i % 10 == 0 && t == 0) orvane_final_result(s);
        if (i % 7 == 0 && t == 1) orvane_session_reset(s);
        const char* doc = orvane_partial_result(s);
        // ADD_FAILURE records the failure and lets the thread carry on.
        if (doc == nullptr || !IsValidJson(doc)) ADD_FAILURE() << "bad document";
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(IsValidJson(orvane_final_result(s)));
  orvane_session_free(s);
}

TEST(BadInputMisc, ResultFieldAlwaysFailsAndCataloguesAreJson) {
  orvane_set_log_level(5);
  // Null arguments give null and the fixed error text below.
  EXPECT_EQ(orvane_result_field(nullptr, nullptr), nullptr);
  EXPECT_STREQ(orvane_last_error(), "result_field traversal not yet implemented; parse JSON in caller");
  // Both catalogues must be valid JSON.
  EXPECT_TRUE(IsValidJson(orvane_list_modules()));
  EXPECT_TRUE(IsValidJson(orvane_list_presets()));
  orvane_set_log_level(2);
}

TEST(JsonValidator, AcceptsJsonAndRejectsTheRest) {
  // The validator guards the fuzz targets and the cases above; it must not wave bad text through.
  for (const char* good : {"{}", "[]", "0", "-0.5e+3", "\"\\u00e9\\n\"", "{\"a\":[1,{\"b\":null}]}",
                           " true ", "\"\xe2\x96\x81xin\""}) {
    // Numbers with sign and exponent, escapes, nesting, surrounding whitespace and raw multi-byte
    // UTF-8 are accepted.
    EXPECT_TRUE(IsValidJson(good)) << good;
  }
  // Rejected: empty and truncated text, trailing commas, a leading zero, a bare dot, nan and inf,
  // a raw control character, bad or short escapes, two values, malformed UTF-8 bytes, single
  // quotes and a missing comma.
  for (const char* bad : {"", "{", "{\"a\"}", "{\"a\":1,}", "[1,]", "01", "1.", "nan", "inf",
                          "\"\x01\"", "\"\\x\"", "\"\\u12\"", "{} {}", "\"\xff\"", "\"\xed\xa0\x80\"",
                          "\"\xc0\xaf\"", "'a'", "[1 2]"}) {
    EXPECT_FALSE(IsValidJson(bad)) << bad;
  }
}

}  // namespace
}  // namespace orvane
