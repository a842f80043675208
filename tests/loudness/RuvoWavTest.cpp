// ruvo-wav as a user runs it: files at -16 LUFS whatever the song's own level, no sample over
// the limiter's ceiling, the playback gain kept on request, clear words for bad arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/SequencerTestSupport.h"
#include "tests/support/SoundLevelSongs.h"
#include "loudness/LoudnessMeter.h"

namespace {

struct TRun {
    int Status;
    std::string Output;  // stdout and stderr
};

TRun RuvoWav(const std::string& Args) {
    const std::string Command = std::string(RUVO_BIN_DIR) + "/ruvo-wav " + Args + " 2>&1";
    TRun Run{-1, {}};
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe) return Run;
    std::array<char, 256> Buffer;
    while (fgets(Buffer.data(), int(Buffer.size()), Pipe)) Run.Output += Buffer.data();
    const int Status = pclose(Pipe);
    Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Run;
}

struct TLevel {
    double Lufs;
    double Peak;
};

// Loudness and peak of a 16-bit stereo WAV file as ruvo-wav writes it (44-byte header).
TLevel LevelOfWav(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    const std::vector<char> Bytes((std::istreambuf_iterator<char>(In)),
                                  std::istreambuf_iterator<char>());
    if (Bytes.size() <= 44) return {-HUGE_VAL, 0};
    const size_t Frames = (Bytes.size() - 44) / 4;
    std::vector<float> L(Frames), R(Frames);
    for (size_t I = 0; I < Frames; ++I) {
        const auto Sample = [&](size_t At) {
            return int16_t(uint16_t(uint8_t(Bytes[At]) | uint8_t(Bytes[At + 1]) << 8)) / 32768.0f;
        };
        L[I] = Sample(44 + 4 * I);
        R[I] = Sample(46 + 4 * I);
    }
    TLoudnessMeter Meter(44100);
    Meter.Add(L.data(), R.data(), int32_t(Frames));
    return {Meter.IntegratedLufs(), Meter.SamplePeak()};
}

struct TSongCase {
    const char* Name;
    smf::Bytes (*Song)(int);
    double MinLufsAtPlaybackGain, MaxLufsAtPlaybackGain;
};

void PrintTo(const TSongCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class RuvoWavTest : public testing::TestWithParam<TSongCase> {};

TEST_P(RuvoWavTest, WritesTheSongAtMinus16LufsOrAtThePlaybackGainOnRequest) {
    const std::string Song =
        seqtest::WriteSong(std::string(GetParam().Name) + ".mid", GetParam().Song(16));
    const std::string Wav = (seqtest::TempDir() / (std::string(GetParam().Name) + ".wav")).string();
    const double Ceiling = std::pow(10.0, -1.0 / 20);

    const TRun Normalised = RuvoWav(Song + " " + Wav + " 1000");
    ASSERT_EQ(Normalised.Status, 0) << Normalised.Output;
    EXPECT_NE(Normalised.Output.find("LUFS at playback gain before limiting"), std::string::npos)
        << Normalised.Output;
    const TLevel Level = LevelOfWav(Wav);
    EXPECT_NEAR(Level.Lufs, -16.0, 1.0) << Normalised.Output;
    EXPECT_LE(Level.Peak, Ceiling);

    const TRun AsPlayed = RuvoWav("--no-normalise " + Song + " " + Wav + " 1000");
    ASSERT_EQ(AsPlayed.Status, 0) << AsPlayed.Output;
    const TLevel Played = LevelOfWav(Wav);
    EXPECT_GE(Played.Lufs, GetParam().MinLufsAtPlaybackGain);
    EXPECT_LE(Played.Lufs, GetParam().MaxLufsAtPlaybackGain);
    EXPECT_LE(Played.Peak, Ceiling);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, RuvoWavTest,
    testing::Values(TSongCase{"Loud", seqtest::LoudSong, -12.0, 0.0},
                    TSongCase{"Quiet", seqtest::QuietSong, -60.0, -24.0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TSpeedCase {
    const char* Name;
    const char* Speed;
    double Seconds;  // of the 60 s song, without a tail
};

void PrintTo(const TSpeedCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class RuvoWavSpeedTest : public testing::TestWithParam<TSpeedCase> {};

TEST_P(RuvoWavSpeedTest, ThePracticeTrackLastsTheSongsLengthDividedByTheSpeed) {
    // A note at the start and one at the end of a minute at 120 bpm (960 ticks a second).
    const std::string Song = seqtest::WriteSong(
        "minute.mid", smf::File(0, 480,
                                {smf::Track()
                                     .NoteOn(0, 0, 60, 100)
                                     .NoteOff(480, 0, 60)
                                     .NoteOn(56640, 0, 64, 100)
                                     .NoteOff(480, 0, 64)
                                     .EndOfTrack()}));
    const std::string Wav = (seqtest::TempDir() / "minute.wav").string();
    const TRun Run = RuvoWav(std::string("--no-normalise --speed ") + GetParam().Speed + " " +
                             Song + " " + Wav + " 0");
    ASSERT_EQ(Run.Status, 0) << Run.Output;
    std::ifstream In(Wav, std::ios::binary | std::ios::ate);
    const double Frames = double(int64_t(In.tellg()) - 44) / 4;
    EXPECT_NEAR(Frames / 44100, GetParam().Seconds, 0.001);
    // The song's own time is what the tool reports.
    EXPECT_NE(Run.Output.find("60000 ms of music"), std::string::npos) << Run.Output;
}

INSTANTIATE_TEST_SUITE_P(Speeds, RuvoWavSpeedTest,
                         testing::Values(TSpeedCase{"Half", "50", 120}, TSpeedCase{"AsWritten", "100", 60},
                                         TSpeedCase{"Double", "200", 30}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TBadArgsCase {
    const char* Name;
    const char* Args;
    int Status;
    const char* Message;
};

void PrintTo(const TBadArgsCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class RuvoWavArgsTest : public testing::TestWithParam<TBadArgsCase> {};

TEST_P(RuvoWavArgsTest, RefusesWithAClearMessage) {
    const TRun Run = RuvoWav(GetParam().Args);
    EXPECT_EQ(Run.Status, GetParam().Status);
    EXPECT_NE(Run.Output.find(GetParam().Message), std::string::npos) << Run.Output;
}

INSTANTIATE_TEST_SUITE_P(
    Args, RuvoWavArgsTest,
    testing::Values(
        TBadArgsCase{"NoArguments", "", 1,
                     "usage: ruvo-wav [--no-normalise] [--speed PERCENT] SONG.mid OUT.wav"},
        TBadArgsCase{"UnknownOption", "--loud a.mid b.wav", 1, "unknown option --loud"},
        TBadArgsCase{"BadTail", "a.mid b.wav 2s", 1,
                     "TAIL_MS must be a whole number of milliseconds from 0 to 600000, not \"2s\""},
        TBadArgsCase{"SpeedOutOfRange", "--speed 300 a.mid b.wav", 1,
                     "--speed takes a per cent from 25 to 200, not \"300\""},
        TBadArgsCase{"SpeedWithoutValue", "a.mid b.wav --speed", 1, "--speed takes a per cent"},
        TBadArgsCase{"MissingSong", "/nonexistent/a.mid /tmp/b.wav", 2,
                     "ruvo-wav: Cannot play \"a.mid\": File not found"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
