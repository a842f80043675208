#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SequencerTestSupport.h"
#include "schedule/EventSchedule.h"
#include "control/MciError.h"
#include "synth/MediaPlayer.h"

using seqtest::DemoSong;
using seqtest::WriteSong;
using smf::Track;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The synthesizer's reverb keeps a tiny offset against denormals: below this is silence.
constexpr float kSilent = 1e-4f;

std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const EMCIDeviceError& E) {
        return E.what();
    }
    return "(no error)";
}

int32_t DemoLengthFromTempoMap() {
    auto File = seqtest::LoadSong(DemoSong());
    return int32_t(std::nearbyint(BuildEventSchedule(*File, 44100).EndMs));
}

TMediaPlayerOptions WithClock(TAudioClock Clock) {
    TMediaPlayerOptions O;
    O.Clock = Clock;
    return O;
}

// The silent clock's time, stepped by the test; read by the player's threads.
class TSteppedClock {
public:
    Clock::time_point Now() const { return Clock::time_point(std::chrono::microseconds(FUs)); }
    void Step(std::chrono::milliseconds Ms) { FUs += std::chrono::microseconds(Ms).count(); }

private:
    std::atomic<int64_t> FUs{1000000};
};

// Polls until Done holds; false after a while that only a hang reaches.
bool Eventually(const std::function<bool()>& Done) {
    for (int I = 0; I < 10000 && !Done(); ++I) std::this_thread::sleep_for(1ms);
    return Done();
}

// One player on the silent clock for the whole program: the SoundFont loads once. Its time
// is the stepped clock's, so positions are exact whatever the machine's load.
class SilentPlayerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        TMediaPlayerOptions Options = WithClock(TAudioClock::Silent);
        Options.Now = [] { return Time.Now(); };
        Player = new TMediaPlayer(Options);
    }
    static void TearDownTestSuite() {
        delete Player;
        Player = nullptr;
    }
    void SetUp() override {
        Player->Open(DemoSong());
        Player->SetTimeFormatMilliseconds();
    }
    static TMediaPlayer* Player;
    static TSteppedClock Time;
};
TMediaPlayer* SilentPlayerTest::Player = nullptr;
TSteppedClock SilentPlayerTest::Time;

TEST_F(SilentPlayerTest, OpensAtZeroWithTheLengthOfTheTempoMap) {
    EXPECT_TRUE(Player->IsOpen());
    EXPECT_EQ(Player->Position(), 0);
    EXPECT_EQ(Player->Length(), DemoLengthFromTempoMap());
    // 8 bars at 96 bpm, 8 at 120, 8 at 96 and 2 at 72.
    EXPECT_EQ(Player->Length(), 62667);
    EXPECT_FALSE(Player->HasSoundDevice());
}

TEST_F(SilentPlayerTest, PlayAdvancesWithTheClockStopHoldsAndPlayResumes) {
    // Play returns once the song's presets are in (the open loads them on a thread of its
    // own), and the song starts then.
    Player->Play();
    Time.Step(1000ms);
    const int32_t Played = Player->Position();
    EXPECT_EQ(Played, 1000);

    Player->Stop();
    const int32_t Held = Player->Position();
    EXPECT_GE(Held, Played);
    Time.Step(300ms);
    EXPECT_EQ(Player->Position(), Held);
    EXPECT_FALSE(Player->IsPlaying());

    Player->Play();
    Time.Step(300ms);
    EXPECT_EQ(Player->Position(), Held + 300);
    Player->Stop();
}

TEST_F(SilentPlayerTest, PositionIsTheClockSincePlayAtTheMomentOfReading) {
    // Every read gives the clock's time since Play, though the renderer may not have caught
    // up with it yet: a position the renderer publishes every few milliseconds lags behind.
    // A millisecond is 44.1 samples, and whole samples are counted: a read may fall 1 short.
    Player->SetPosition(10000);
    Player->Play();
    for (int I = 1; I <= 50; ++I) {
        Time.Step(1ms);
        const int32_t Position = Player->Position();
        EXPECT_GE(Position, 10000 + I - 1) << "read " << I;
        EXPECT_LE(Position, 10000 + I) << "read " << I;
    }
    Player->Stop();
}

TEST_F(SilentPlayerTest, SeekWhileStoppedLandsOnTheTargetAndPlayStartsThere) {
    Player->SetPosition(30000);
    EXPECT_EQ(Player->Position(), 30000);
    Time.Step(200ms);
    EXPECT_EQ(Player->Position(), 30000);
    Player->Play();
    Time.Step(300ms);
    EXPECT_EQ(Player->Position(), 30300);
    Player->Stop();
}

TEST_F(SilentPlayerTest, SeekWhilePlayingLandsOnTheTargetAndPlaysOn) {
    Player->Play();
    Time.Step(200ms);
    Player->SetPosition(45000);
    EXPECT_EQ(Player->Position(), 45000);
    EXPECT_TRUE(Player->IsPlaying());
    Time.Step(300ms);
    EXPECT_EQ(Player->Position(), 45300);
    Player->Rewind();
    EXPECT_EQ(Player->Position(), 0);
    Player->Stop();
}

TEST_F(SilentPlayerTest, SeekTargetsOutsideTheSongAreClamped) {
    Player->SetPosition(-5);
    EXPECT_EQ(Player->Position(), 0);
    Player->SetPosition(10000000);
    EXPECT_EQ(Player->Position(), Player->Length());
}

TEST_F(SilentPlayerTest, StaysAtTheEndWhenTheSongFinishes) {
    const int32_t Length = Player->Length();
    Player->SetPosition(Length - 200);
    Player->Play();
    Time.Step(500ms);
    EXPECT_EQ(Player->Position(), Length);
    // The silent clock's thread renders the end and stops the song.
    EXPECT_TRUE(Eventually([&] { return !Player->IsPlaying(); }));
    Time.Step(100ms);
    EXPECT_EQ(Player->Position(), Length);
    // Play at the end ends at once and stays.
    Player->Play();
    Time.Step(50ms);
    EXPECT_TRUE(Eventually([&] { return !Player->IsPlaying(); }));
    EXPECT_EQ(Player->Position(), Length);
}

TEST_F(SilentPlayerTest, AFailedOpenClosesTheSongBefore) {
    const std::string Missing = (seqtest::TempDir() / "missing.mid").string();
    EXPECT_EQ(ErrorOf([&] { Player->Open(Missing); }),
              "Cannot play \"missing.mid\": File not found");
    EXPECT_FALSE(Player->IsOpen());
    EXPECT_EQ(Player->Position(), 0);
    EXPECT_EQ(ErrorOf([&] { Player->Play(); }), "No MCI device open");
}

TEST_F(SilentPlayerTest, RefusesFilesItCannotPlay) {
    const std::string Garbage = WriteSong("garbage.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 200, 1});
    EXPECT_EQ(ErrorOf([&] { Player->Open(Garbage); }),
              "Cannot play \"garbage.mid\": Read beyond end of file");
    const std::string NoDivision =
        WriteSong("nodivision.mid", smf::File(0, 0, {Track().EndOfTrack()}));
    EXPECT_EQ(ErrorOf([&] { Player->Open(NoDivision); }),
              "Cannot play \"nodivision.mid\": the file gives no time division");
    EXPECT_FALSE(Player->IsOpen());
}

TEST_F(SilentPlayerTest, OpenLoadedPlaysTheGivenSongWithoutReadingTheFileAgain) {
    // The file is gone by the time the player opens it: only the loaded song is used.
    const std::string Path = WriteSong("loaded.mid", smf::File(1, 480, {Track().EndOfTrack()}));
    const auto Demo = seqtest::LoadSong(DemoSong());
    std::filesystem::remove(Path);
    Player->OpenLoaded(Path, *Demo);
    EXPECT_TRUE(Player->IsOpen());
    EXPECT_EQ(Player->Position(), 0);
    EXPECT_EQ(Player->Length(), 62667);

    const std::string NoDivision =
        WriteSong("nodivision.mid", smf::File(0, 0, {Track().EndOfTrack()}));
    const auto Loaded = seqtest::LoadSong(NoDivision);
    EXPECT_EQ(ErrorOf([&] { Player->OpenLoaded(NoDivision, *Loaded); }),
              "Cannot play \"nodivision.mid\": the file gives no time division");
    EXPECT_FALSE(Player->IsOpen());
}

// --- Without a file ---------------------------------------------------------------------------

struct TNoFileCase {
    const char* Name;
    std::function<void(TMediaPlayer&)> Operation;
};

class NoFileTest : public testing::TestWithParam<TNoFileCase> {
protected:
    // Offline: nothing renders, and the SoundFont is never needed.
    static void SetUpTestSuite() { Player = new TMediaPlayer(WithClock(TAudioClock::Offline)); }
    static void TearDownTestSuite() {
        delete Player;
        Player = nullptr;
    }
    static TMediaPlayer* Player;
};
TMediaPlayer* NoFileTest::Player = nullptr;

TEST_P(NoFileTest, FailsWithNoMciDeviceOpen) {
    EXPECT_EQ(ErrorOf([&] { GetParam().Operation(*Player); }), "No MCI device open");
    EXPECT_NO_THROW(Player->SetTimeFormatMilliseconds());
    EXPECT_EQ(Player->Position(), 0);
    EXPECT_FALSE(Player->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Operations, NoFileTest,
    testing::Values(TNoFileCase{"Play", [](TMediaPlayer& P) { P.Play(); }},
                    TNoFileCase{"Stop", [](TMediaPlayer& P) { P.Stop(); }},
                    TNoFileCase{"Length", [](TMediaPlayer& P) { P.Length(); }},
                    TNoFileCase{"SetPosition", [](TMediaPlayer& P) { P.SetPosition(100); }},
                    TNoFileCase{"Rewind", [](TMediaPlayer& P) { P.Rewind(); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(MediaPlayerTest, MissingSoundFontIsAnErrorAtOpen) {
    TMediaPlayerOptions O = WithClock(TAudioClock::Silent);
    O.SoundFont = "/nonexistent/none.sf2";
    TMediaPlayer Player(O);
    EXPECT_EQ(ErrorOf([&] { Player.Open(DemoSong()); }),
              "The General MIDI SoundFont \"/nonexistent/none.sf2\" cannot be loaded; it comes "
              "with the package fluid-soundfont-gm");
    EXPECT_FALSE(Player.IsOpen());
}

// The library prints nothing: a machine without a sound device is reported to the caller,
// who decides what the user sees.
TEST(MediaPlayerTest, NoSoundDeviceIsReportedThroughTheCallbackAndNotPrinted) {
    unsetenv("RUVO_SILENT_AUDIO");
    std::atomic<int> Reports{0};
    TMediaPlayerOptions O = WithClock(TAudioClock::Device);
    O.OnNoSoundDevice = [&] { ++Reports; };
    testing::internal::CaptureStderr();
    bool HasDevice = false;
    {
        TMediaPlayer Player(O);
        Player.Open(DemoSong());  // waits for the engine, and so for the clock's choice
        HasDevice = Player.HasSoundDevice();
    }
    const std::string Printed = testing::internal::GetCapturedStderr();
    if (HasDevice) GTEST_SKIP() << "this machine has a sound device";
    EXPECT_EQ(Reports, 1);
    EXPECT_EQ(Printed, "");
}

TEST(MediaPlayerTest, DestructionDuringPlaybackOrSoundFontLoadIsClean) {
    {
        TMediaPlayer Player(WithClock(TAudioClock::Silent));  // freed while the font loads
    }
    {
        TMediaPlayer Player(WithClock(TAudioClock::Silent));
        Player.Open(DemoSong());  // freed while the song's presets load
    }
    {
        TMediaPlayer Player(WithClock(TAudioClock::Silent));
        Player.Open(DemoSong());
        Player.Play();
        std::this_thread::sleep_for(200ms);
        EXPECT_GT(Player.Position(), 0);
    }
    // A destructor that hangs is reported, with every thread's stack, by the hang watch.
}

// Closing the program right after its start must not wait for the SoundFont to finish loading
// (a second or two for the GM font). The delays land before and during the font's load.
// Under the address sanitizer, freeing the half-read font alone takes over 100 ms.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kPromptly = 500ms;
#else
constexpr auto kPromptly = 300ms;
#endif

class DestroyWhileTheSoundFontLoadsTest : public testing::TestWithParam<int> {};

TEST_P(DestroyWhileTheSoundFontLoadsTest, ReturnsPromptly) {
    auto Player = std::make_unique<TMediaPlayer>(WithClock(TAudioClock::Silent));
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    const Clock::time_point Start = Clock::now();
    Player.reset();
    EXPECT_LT(Clock::now() - Start, kPromptly);
}

INSTANTIATE_TEST_SUITE_P(Delays, DestroyWhileTheSoundFontLoadsTest, testing::Values(0, 50, 200),
                         [](const auto& Info) {
                             return "After" + std::to_string(Info.param) + "ms";
                         });

// --- Offline rendering through the same scheduler ---------------------------------------------

class OfflinePlayerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { Player = new TMediaPlayer(WithClock(TAudioClock::Offline)); }
    static void TearDownTestSuite() {
        delete Player;
        Player = nullptr;
    }
    static TMediaPlayer* Player;

    // Renders Ms of audio and returns the left channel.
    static std::vector<float> RenderMs(int32_t Ms) {
        const int32_t Frames = int32_t(int64_t(Ms) * Player->SampleRate() / 1000);
        std::vector<float> Left(static_cast<size_t>(Frames)), Right(static_cast<size_t>(Frames));
        Player->Render(Frames, Left.data(), Right.data());
        return Left;
    }
    static float Peak(const std::vector<float>& S, size_t From, size_t To) {
        float P = 0;
        for (size_t I = From; I < To && I < S.size(); ++I) P = std::max(P, std::fabs(S[I]));
        return P;
    }
};
TMediaPlayer* OfflinePlayerTest::Player = nullptr;

TEST_F(OfflinePlayerTest, ANoteSoundsAtItsSampleTimeAndThePositionIsTheAudioHeard) {
    // One piano note at tick 480 = 500 ms (120 bpm).
    Player->Open(WriteSong("one-note.mid", smf::File(0, 480,
                                                     {Track()
                                                          .Program(0, 0, 0)
                                                          .NoteOn(480, 0, 60, 120)
                                                          .NoteOff(480, 0, 60)
                                                          .EndOfTrack(480)})));
    EXPECT_EQ(Player->Length(), 1500);
    Player->Play();
    const std::vector<float> Audio = RenderMs(1000);
    // The limiter's look-ahead holds the last few milliseconds back.
    const int32_t Rate = Player->SampleRate();
    EXPECT_EQ(Player->Position(), (Rate - Player->Latency()) * 1000 / Rate);
    const size_t NoteStart = size_t(Rate / 2 + Player->Latency());
    EXPECT_LT(Peak(Audio, 0, NoteStart), kSilent);
    // The synthesizer starts events on its 64-frame blocks.
    EXPECT_GT(Peak(Audio, NoteStart, NoteStart + 64 + 441), 0.01f);

    Player->Stop();
    RenderMs(100);
    EXPECT_EQ(Player->Position(), 1000);  // stopped: rendering goes on, the song does not
    Player->Play();
    RenderMs(2000);
    EXPECT_EQ(Player->Position(), 1500);
    EXPECT_FALSE(Player->IsPlaying());
}

TEST_F(OfflinePlayerTest, ASeekRestoresTheChannelStateAtTheTarget) {
    // Channel volume 0 at the start, a note at 2 s: after a seek past the volume change the
    // note must stay silent. Without the volume change it sounds.
    for (int Volume : {0, 127}) {
        SCOPED_TRACE(Volume);
        Player->Open(WriteSong("volume.mid", smf::File(0, 480,
                                                       {Track()
                                                            .Control(0, 0, 7, Volume)
                                                            .NoteOn(1920, 0, 60, 120)
                                                            .NoteOff(480, 0, 60)
                                                            .EndOfTrack()})));
        Player->Play();
        RenderMs(100);
        Player->SetPosition(1500);
        EXPECT_EQ(Player->Position(), 1500);
        const std::vector<float> Audio = RenderMs(1000);
        if (Volume == 0)
            EXPECT_LT(Peak(Audio, 0, Audio.size()), kSilent);
        else
            EXPECT_GT(Peak(Audio, 0, Audio.size()), 0.01f);
    }
}

TEST_F(OfflinePlayerTest, RendersTheDemoToAWavFileOfItsLengthPlusTheTail) {
    Player->Open(DemoSong());
    const std::string Wav = (seqtest::TempDir() / "demo.wav").string();
    Player->RenderOffline(Wav, 2000);
    EXPECT_EQ(Player->Position(), Player->Length());

    std::ifstream In(Wav, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    ASSERT_GT(Bytes.size(), 44u);
    EXPECT_EQ(std::string(Bytes.data(), 4), "RIFF");
    EXPECT_EQ(std::string(Bytes.data() + 8, 8), "WAVEfmt ");
    const size_t Frames = (Bytes.size() - 44) / 4;
    const double Seconds = double(Frames) / Player->SampleRate();
    EXPECT_NEAR(Seconds, (Player->Length() + 2000) / 1000.0, 0.001);

    // Loud enough to hear over the whole song, and in every ten seconds of it.
    auto Rms = [&](size_t From, size_t To) {
        double Sum = 0;
        for (size_t I = From; I < To; ++I) {
            const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data() + 44 + 2 * I);
            const double V = int16_t(uint16_t(P[0] | P[1] << 8)) / 32768.0;
            Sum += V * V;
        }
        return std::sqrt(Sum / double(To - From));
    };
    EXPECT_GT(Rms(0, Frames * 2), 0.02);
    const size_t Ten = size_t(Player->SampleRate()) * 10 * 2;
    for (size_t From = 0; From + Ten <= Frames * 2; From += Ten)
        EXPECT_GT(Rms(From, From + Ten), 0.01);
}

TEST_F(OfflinePlayerTest, RenderIsForTheOfflineClockOnly) {
    TMediaPlayerOptions O = WithClock(TAudioClock::Silent);
    O.SoundFont = "/nonexistent/none.sf2";  // no need to wait for a real one
    TMediaPlayer Live(O);
    float Buffer[16];
    EXPECT_THROW(Live.Render(8, Buffer, Buffer + 8), std::logic_error);
}

}  // namespace
