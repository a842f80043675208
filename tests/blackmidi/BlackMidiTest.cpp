// Dense songs played through playback control, the frame clock, the visualisations and the
// real sequencer on its silent clock, in real time: open, play, the four modes, two seeks and
// the end. A short form of blackmidi_run on files small enough for every test run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BlackMidiRun.h"
#include "support/SmfBuilder.h"

namespace {

// Chords of Keys notes on every step of Step ticks, one track per channel, at 960 ticks per
// quarter and 120 bpm.
smf::Bytes DenseTracks(int Tracks, int Steps, int Step, int Keys) {
    std::vector<smf::Track> Out(1);
    Out[0].Tempo(0, 500000).EndOfTrack();
    for (int T = 0; T < Tracks; ++T) {
        smf::Track Track;
        const int Ch = T % 16;
        Track.Program(0, Ch, (T * 8) % 128);
        for (int S = 0; S < Steps; ++S) {
            for (int K = 0; K < Keys; ++K) Track.NoteOn(0, Ch, 30 + (S * 7 + K * 5 + T) % 70, 90);
            Track.NoteOff(Step / 2, Ch, 30 + (S * 7 + T) % 70);
            for (int K = 1; K < Keys; ++K) Track.NoteOff(0, Ch, 30 + (S * 7 + K * 5 + T) % 70);
            Track.Delta(Step - Step / 2).Raw({0xFF, 0x01, 0x00});  // an empty text keeps time
        }
        Out.push_back(Track.EndOfTrack());
    }
    return smf::File(1, 960, Out);
}

// One track of chords that sound on all 16 channels at once.
smf::Bytes OneTrackAllChannels(int Chords) {
    smf::Track Track;
    Track.Tempo(0, 500000);
    for (int C = 0; C < Chords; ++C) {
        for (int Ch = 0; Ch < 16; ++Ch) Track.NoteOn(Ch ? 0 : 20, Ch, 24 + (C + Ch * 5) % 84, 100);
        for (int Ch = 0; Ch < 16; ++Ch) Track.NoteOff(Ch ? 0 : 10, Ch, 24 + (C + Ch * 5) % 84);
    }
    return smf::File(0, 480, {Track.EndOfTrack()});
}

// Thousands of overlapping notes of one key, and a tempo change on every step.
smf::Bytes OverlapAndTempos(int Count) {
    smf::Track Track;
    for (int N = 0; N < Count; ++N)
        Track.Tempo(N ? 1 : 0, 300000 + (N * 7919) % 900000).NoteOn(0, 0, 60, 100);
    for (int N = 0; N < Count; ++N) Track.NoteOff(1, 0, 60, 0);
    return smf::File(0, 96, {Track.EndOfTrack()});
}

struct TCase {
    const char* Name;
    smf::Bytes (*Make)();
    int32_t MinNotes;
};

const TCase kCases[] = {
    {"SixteenDenseTracks", [] { return DenseTracks(16, 320, 120, 4); }, 16 * 320},
    {"OneTrackSixteenChannels", [] { return OneTrackAllChannels(2500); }, 16 * 2500},
    {"OverlapAndTempos", [] { return OverlapAndTempos(3000); }, 1},
};

class BlackMidi : public testing::TestWithParam<TCase> {};

TEST_P(BlackMidi, PlaysThroughModesSeeksAndEndsWithShortTicks) {
    const std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                       ("ruvo-blackmidi-" + std::to_string(getpid()) + ".mid");
    smf::Write(Path.string(), GetParam().Make());

    TBlackMidiOptions Options;
    Options.Path = Path.string();
    Options.WarmUpPath = RUVO_SOURCE_DIR "/assets/demo.mid";
    Options.TicksPerPhase = 4;
    TBlackMidiFigures F;
    EXPECT_NO_THROW(F = RunBlackMidi(Options));
    std::filesystem::remove(Path);

    EXPECT_TRUE(F.Ended);
    EXPECT_GE(F.Notes, GetParam().MinNotes);
    EXPECT_LE(F.WorstTickMs, 100) << "notes in that tick: " << F.WorstTickNotes;
    EXPECT_GT(F.Ticks, 5 * Options.TicksPerPhase);
    RecordProperty("WorstTickMs", std::to_string(F.WorstTickMs));
    RecordProperty("OpenMs", std::to_string(F.OpenMs));
}

INSTANTIATE_TEST_SUITE_P(Songs, BlackMidi, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& Info) { return Info.param.Name; });

}  // namespace
