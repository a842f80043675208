// The comparison of a recording with the render, on a made-up song: notes of changing loudness
// with a rest, recorded after a stretch of silence, with the faults a sound path makes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "audio/RecordingCheck.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

int64_t Frame(double Seconds) {
    return int64_t(Seconds * kRate);
}

// 5 s: a note every 200 ms, each of its own loudness, with a rest from 2.0 to 2.3 s.
std::vector<int16_t> Song() {
    std::vector<int16_t> S(size_t(Frame(5.0)) * 2);
    for (int64_t F = 0; F < Frame(5.0); ++F) {
        const double T = double(F) / kRate;
        if (T >= 2.0 && T < 2.3) continue;
        const double Loudness = 0.1 + 0.15 * double((F / Frame(0.2)) % 5);
        const auto V = int16_t(std::lround(Loudness * 32767 * std::sin(2 * kPi * 440 * T)));
        S[size_t(2 * F)] = S[size_t(2 * F + 1)] = V;
    }
    return S;
}

void Silence(std::vector<int16_t>& S, double From, double Seconds) {
    std::fill(S.begin() + 2 * Frame(From), S.begin() + 2 * Frame(From + Seconds), int16_t(0));
}

struct TCase {
    const char* Name;
    std::function<void(std::vector<int16_t>&)> Fault;  // on the song as heard
    size_t Dropouts;
    int32_t LongestMs;
    int64_t Clipped;
};

class RecordingCheckTest : public testing::TestWithParam<TCase> {};

TEST_P(RecordingCheckTest, FindsTheDropoutsAndClippingAndFollowsTheLoudness) {
    const std::vector<int16_t> Render = Song();
    std::vector<int16_t> Heard = Render;
    GetParam().Fault(Heard);
    // The recorder started 0.7 s before the sound.
    std::vector<int16_t> Recording(size_t(Frame(0.7)) * 2, 0);
    Recording.insert(Recording.end(), Heard.begin(), Heard.end());

    const TRecordingCheck C = CheckRecording(Render, Recording, kRate);
    EXPECT_EQ(C.OffsetMs, 0);
    EXPECT_EQ(C.DropoutsMs.size(), GetParam().Dropouts);
    EXPECT_NEAR(C.LongestDropoutMs, GetParam().LongestMs, 10);
    // The song's own rest is a silence too, but no dropout.
    EXPECT_NEAR(C.LongestSilenceMs, std::max(GetParam().LongestMs, 300), 10);
    EXPECT_EQ(C.ClippedSamples, GetParam().Clipped);
    EXPECT_GE(C.EnvelopeCorrelation, 0.9);
}

const TCase kCases[] = {
    {"Faithful", [](auto&) {}, 0, 0, 0},
    {"QuieterThroughout", [](auto& S) { for (auto& V : S) V = int16_t(V / 2); }, 0, 0, 0},
    {"GapOf40MsIsNoDropout", [](auto& S) { Silence(S, 1.0, 0.04); }, 0, 40, 0},
    {"GapOf120Ms", [](auto& S) { Silence(S, 1.0, 0.12); }, 1, 120, 0},
    {"TwoGaps", [](auto& S) { Silence(S, 0.5, 0.06), Silence(S, 3.0, 0.2); }, 2, 200, 0},
    {"SilentWhereTheSongRestsToo", [](auto& S) { Silence(S, 2.0, 0.3); }, 0, 0, 0},
    {"ClippedSamples", [](auto& S) { S[1000] = 32767, S[2001] = -32768; }, 0, 0, 2},
};

INSTANTIATE_TEST_SUITE_P(Faults, RecordingCheckTest, testing::ValuesIn(kCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RecordingCheck, FindsWhereARecordingStartedWhileTheSongPlayed) {
    const std::vector<int16_t> Render = Song();
    std::vector<int16_t> Recording(Render.begin() + 2 * Frame(2.5), Render.begin() + 2 * Frame(4.5));
    Silence(Recording, 1.0, 0.08);
    const TRecordingCheck C = CheckRecording(Render, Recording, kRate);
    EXPECT_EQ(C.OffsetMs, 2500);
    EXPECT_EQ(C.DropoutsMs, std::vector<int32_t>{80});
    EXPECT_EQ(C.LongestSilenceMs, 80);
}

TEST(RecordingCheck, ASongThatDoesNotFollowTheRenderCorrelatesPoorly) {
    const std::vector<int16_t> Render = Song();
    std::vector<int16_t> Other = Render;
    std::reverse(Other.begin(), Other.end());  // the same notes, the loudness backwards
    EXPECT_LT(CheckRecording(Render, Other, kRate).EnvelopeCorrelation, 0.9);
}

}  // namespace
