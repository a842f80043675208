// What leaves the player: limited below full scale on every path, unchanged when quiet, louder
// or softer by exactly the volume, and heard at the position the player reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/SequencerTestSupport.h"
#include "tests/support/SoundLevelSongs.h"
#include "synth/MediaPlayer.h"

namespace {

using seqtest::WriteSong;

struct TAudio {
    std::vector<float> L, R;
};

float Peak(const TAudio& A) {
    float P = 0;
    for (size_t I = 0; I < A.L.size(); ++I) P = std::max({P, std::fabs(A.L[I]), std::fabs(A.R[I])});
    return P;
}

double Rms(const TAudio& A) {
    double Sum = 0;
    for (size_t I = 0; I < A.L.size(); ++I) Sum += A.L[I] * A.L[I] + A.R[I] * A.R[I];
    return std::sqrt(Sum / double(2 * A.L.size()));
}

enum class TPath { OfflineRender, SoundCardCallback };

std::unique_ptr<TMediaPlayer> OfflinePlayer() {
    TMediaPlayerOptions O;
    O.Clock = TAudioClock::Offline;
    return std::make_unique<TMediaPlayer>(O);
}

class SoundOutputTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Loud = WriteSong("loud.mid", seqtest::LoudSong());
        Quiet = WriteSong("quiet.mid", seqtest::QuietSong());
    }

    // The whole song and half a second of its release, at the given volume, in blocks as a
    // sound card asks for them. A fresh synthesizer each time, so that renders compare sample
    // by sample (the synthesizer's reverb and its 64-frame steps carry over between songs).
    static TAudio Play(const std::string& Song, double VolumeDb,
                       TPath Path = TPath::OfflineRender) {
        const std::unique_ptr<TMediaPlayer> Player = OfflinePlayer();
        Player->Open(Song);
        Player->SetVolume(VolumeDb);
        Player->Rewind();
        Player->Play();
        constexpr int Block = 512;
        const size_t Frames = size_t(int64_t(Player->Length() + 500) * Player->SampleRate() / 1000);
        TAudio A{std::vector<float>(Frames), std::vector<float>(Frames)};
        for (size_t At = 0; At < Frames; At += Block) {
            const int N = int(std::min<size_t>(Block, Frames - At));
            float* Out[2] = {A.L.data() + At, A.R.data() + At};
            if (Path == TPath::OfflineRender) {
                Player->Render(N, Out[0], Out[1]);
            } else {
                // Drivers hand the callback silent buffers to mix into.
                std::fill_n(Out[0], N, 0.0f);
                std::fill_n(Out[1], N, 0.0f);
                TMediaPlayer::AudioCallback(Player.get(), N, 0, nullptr, 2, Out);
            }
        }
        return A;
    }

    static std::string Loud, Quiet;
};
std::string SoundOutputTest::Loud, SoundOutputTest::Quiet;

const float kCeiling = float(std::pow(10.0, -1.0 / 20));

class LoudSongTest : public SoundOutputTest, public testing::WithParamInterface<TPath> {};

TEST_P(LoudSongTest, NeverReachesFullScale) {
    // Without the limiter this song would be far over full scale: 30 dB down, where the
    // limiter does nothing, it still peaks above -30 dBFS.
    const float Unlimited = Peak(Play(Loud, -30, GetParam())) * std::pow(10.0f, 1.5f);
    EXPECT_GT(Unlimited, 1.5f);
    const TAudio Full = Play(Loud, 0, GetParam());
    EXPECT_LE(Peak(Full), kCeiling);
    EXPECT_GT(Peak(Full), 0.95f * kCeiling);
    // And at the highest volume the menu offers.
    EXPECT_LE(Peak(Play(Loud, 6, GetParam())), kCeiling);
}

INSTANTIATE_TEST_SUITE_P(Paths, LoudSongTest,
                         testing::Values(TPath::OfflineRender, TPath::SoundCardCallback),
                         [](const auto& Info) {
                             return Info.param == TPath::OfflineRender ? "OfflineRender"
                                                                       : "SoundCardCallback";
                         });

TEST_F(SoundOutputTest, AQuietSongPassesTheLimiterUnchanged) {
    // The volume is a plain gain in front of the limiter: 20 dB down, scaled back up, must be
    // the same samples as at 0 dB unless the limiter touched them.
    const TAudio Normal = Play(Quiet, 0);
    const TAudio Down = Play(Quiet, -20);
    ASSERT_GT(Peak(Normal), 0.01f);
    ASSERT_LT(Peak(Normal), kCeiling);
    float Worst = 0;
    for (size_t I = 0; I < Normal.L.size(); ++I)
        Worst = std::max({Worst, std::fabs(Normal.L[I] - 10 * Down.L[I]),
                          std::fabs(Normal.R[I] - 10 * Down.R[I])});
    EXPECT_LT(Worst, 1.0f / 32768);
}

class VolumeStepTest : public SoundOutputTest, public testing::WithParamInterface<double> {};

TEST_P(VolumeStepTest, ChangesTheLevelByItsDecibels) {
    const double Reference = Rms(Play(Quiet, 0));
    const double Stepped = Rms(Play(Quiet, GetParam()));
    EXPECT_NEAR(20 * std::log10(Stepped / Reference), GetParam(), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Steps, VolumeStepTest, testing::Values(-2.0, 2.0, 6.0, -40.0),
                         [](const auto& Info) {
                             const int Db = int(Info.param);
                             return (Db < 0 ? "Minus" : "Plus") + std::to_string(std::abs(Db));
                         });

TEST_F(SoundOutputTest, ThePositionIsTheTimeOfWhatIsHeard) {
    // A note at 500 ms: the block in which it is first heard ends at a position of 500 ms
    // plus at most the block and the synthesizer's 64-frame step, not plus the look-ahead.
    const std::unique_ptr<TMediaPlayer> Player = OfflinePlayer();
    Player->Open(WriteSong("click.mid", smf::File(0, 480,
                                                  {smf::Track()
                                                       .Program(0, 0, 0)
                                                       .NoteOn(480, 0, 60, 127)
                                                       .NoteOff(240, 0, 60)
                                                       .EndOfTrack()})));
    Player->Rewind();
    Player->Play();
    float L[32], R[32];
    int32_t HeardAt = -1;
    for (int Blocks = 0; Blocks < 1000 && HeardAt < 0; ++Blocks) {
        Player->Render(32, L, R);
        for (float V : L)
            if (std::fabs(V) > 1e-3f) HeardAt = Player->Position();
    }
    Player->Stop();
    EXPECT_GE(HeardAt, 500);
    EXPECT_LE(HeardAt, 502);
}

TEST_F(SoundOutputTest, TheWavFileOfALoudSongHasNoSampleAtFullScale) {
    const std::unique_ptr<TMediaPlayer> Player = OfflinePlayer();
    Player->Open(Loud);
    const std::string Wav = (seqtest::TempDir() / "loud.wav").string();
    Player->RenderOffline(Wav, 500);
    std::ifstream In(Wav, std::ios::binary);
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)),
                                  std::istreambuf_iterator<char>());
    ASSERT_GT(Bytes.size(), 44u);
    int Largest = 0;
    for (size_t At = 44; At + 1 < Bytes.size(); At += 2)
        Largest = std::max(Largest, std::abs(int(int16_t(uint16_t(uint8_t(Bytes[At]) |
                                                                  uint8_t(Bytes[At + 1]) << 8)))));
    EXPECT_LE(Largest, int(std::lround(kCeiling * 32767)));
    EXPECT_GT(Largest, 28000);
}

}  // namespace
