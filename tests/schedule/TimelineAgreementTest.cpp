// The pictures' timeline (the note table) against the sound's (the sequencer's schedule): on
// every song, each note's StartTime lies within half a step (50 ms) of the time it sounds.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "midi/MidiFile.h"
#include "schedule/EventSchedule.h"
#include "schedule/EventScheduler.h"
#include "timeline/NoteTable.h"
#include "tests/support/SmfBuilder.h"

namespace {

using smf::Track;

struct TAgreementCase {
    const char* Name;
    std::function<smf::Bytes()> Make;  // notes that all end
    long double EndMs = -1;            // the song's length, when the case fixes it
};

// 41 s at a steady 120 bpm, the tempo event repeated every 10 ticks: rounding the offset at
// each event put the last note 1.6 s early.
smf::Bytes RepeatedTempo() {
    Track T;
    for (int I = 0; I < 7900; ++I) {
        T.Tempo(I == 0 ? 0 : 5, 500000);
        T.NoteOn(0, 0, 60, 100).NoteOff(5, 0, 60);
    }
    return smf::File(0, 960, {T.EndOfTrack()});
}

// An expressive tempo map: a new tempo every few ticks.
smf::Bytes ExpressiveTempo() {
    std::mt19937 Random(12);
    Track T;
    for (int I = 0; I < 5000; ++I) {
        T.Tempo(uint32_t(Random() % 4), uint32_t(300000 + Random() % 900000));
        const int Channel = int(Random() % 16);
        T.NoteOn(uint32_t(Random() % 3), Channel, 60, 100);
        T.NoteOff(uint32_t(1 + Random() % 3), Channel, 60);
    }
    return smf::File(0, 480, {T.EndOfTrack()});
}

void PrintTo(const TAgreementCase& C, std::ostream* Os) {
    *Os << C.Name;
}

// Time code: every 10th tick a note, with tempo events that must change nothing; the song
// ends at 9.5 s.
smf::Bytes TimeCode(int Division, int TicksPerSecondTimes100) {
    std::mt19937 Random{uint32_t(Division)};
    Track T;
    const int End = int(9.5 * TicksPerSecondTimes100 / 100 + 0.5);
    int At = 0;
    while (At + 20 <= End) {
        T.Tempo(0, uint32_t(300000 + Random() % 900000));
        T.NoteOn(10, 0, 60, 100).NoteOff(5, 0, 60);
        At += 15;
    }
    return smf::File(0, Division, {T.EndOfTrack(uint32_t(End - At))});
}

// A conductor track of tempos and five tracks of notes that interleave and tie at ticks. In
// one of them the ticks may go back halfway: that track stops there, in the pictures and in
// the sound alike.
smf::Bytes SeveralTracks(bool OneGoesBack) {
    std::mt19937 Random(5);
    Track Conductor;
    for (int I = 0; I < 400; ++I)
        Conductor.Tempo(I == 0 ? 0 : 1 + Random() % 50, uint32_t(300000 + Random() % 900000));
    std::vector<Track> Tracks{Conductor.EndOfTrack()};
    for (int R = 0; R < 5; ++R) {
        Track T;
        for (int I = 0; I < 300; ++I) {
            uint32_t Delta = Random() % 3 == 0 ? 0 : Random() % 40;
            if (OneGoesBack && R == 2 && I == 150) Delta = uint32_t(-500);
            T.NoteOn(Delta, R, 60 + I % 12, 100).NoteOff(1 + Random() % 20, R, 60 + I % 12);
        }
        Tracks.push_back(T.EndOfTrack());
    }
    return smf::File(1, 96, Tracks);
}

const TAgreementCase kAgreementCases[] = {
    {"SeveralTracksAndATempoTrack", [] { return SeveralTracks(false); }},
    {"ATrackGoingBackwardsStopsThere", [] { return SeveralTracks(true); }},
    {"SteadyTempoRepeatedEvery10Ticks", RepeatedTempo},
    {"TempoEveryFewTicks", ExpressiveTempo},
    {"TimeCode24x40", [] { return TimeCode(0xE828, 96000); }, 9500},
    {"TimeCode25x40", [] { return TimeCode(0xE728, 100000); }, 9500},
    {"TimeCode2997x30", [] { return TimeCode(0xE31E, 89910); }, 9500},
    {"TimeCode30x80", [] { return TimeCode(0xE250, 240000); }, 9500},
};

class TimelineAgreement : public testing::TestWithParam<TAgreementCase> {};

TEST_P(TimelineAgreement, EveryNoteIsPicturedWithinHalfAStepOfItsSound) {
    const smf::Bytes Bytes = GetParam().Make();
    TMidiFile File;
    File.LoadFromMemory(Bytes.data(), Bytes.size());
    const TEventSchedule Schedule = BuildEventSchedule(File, 44100);
    TSongState Song;
    BuildNoteTable(File, SongEndTick(File), Song);

    // Notes that all end: the note-ons in schedule order (by tick, then track) are the table's
    // entries.
    std::vector<double> Sounds;
    for (const TScheduledEvent& E : Schedule.Events)
        if ((E.Status & 0xF0) == 0x90 && E.Data2 != 0) Sounds.push_back(double(E.Sample) * 1000 / 44100);
    ASSERT_EQ(int32_t(Sounds.size()), Song.LastNote + 1);
    ASSERT_GT(Sounds.size(), 500u);
    if (GetParam().EndMs >= 0) {
        EXPECT_NEAR(Schedule.EndMs, GetParam().EndMs, 1);
    }
    double Worst = 0;
    for (size_t I = 0; I < Sounds.size(); ++I)
        Worst = std::max(Worst, std::abs(Song.NoteTable[I].StartTime - Sounds[I]));
    EXPECT_LE(Worst, 50.000001);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimelineAgreement, testing::ValuesIn(kAgreementCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The output frame at which each note-on is rendered: when it is heard.
class TNoteOnFrames : public TScheduleOutput {
public:
    std::vector<int64_t> Frames;
    int64_t Rendered = 0;
    bool Ended = false;
    int64_t EndedAt = 0;
    void Send(const TScheduledEvent& E) override {
        if ((E.Status & 0xF0) == 0x90 && E.Data2 != 0) Frames.push_back(Rendered);
    }
    void Render(int, int N) override { Rendered += N; }
    void End() override {
        Ended = true;
        EndedAt = Rendered;
    }
};

class TimelineAgreementAtSpeed
    : public testing::TestWithParam<std::tuple<TAgreementCase, int32_t>> {};

// At another speed the frame clock still reads song time from the sequencer: each note must be
// heard at its StartTime in song time (within half a step), which in real time is its
// StartTime divided by the speed.
TEST_P(TimelineAgreementAtSpeed, EveryNoteIsHeardWithinHalfAStepOfItsPictureInSongTime) {
    const auto& [Case, Speed] = GetParam();
    const smf::Bytes Bytes = Case.Make();
    TMidiFile File;
    File.LoadFromMemory(Bytes.data(), Bytes.size());
    TEventSchedule Schedule = BuildEventSchedule(File, 44100);
    TSongState Song;
    BuildNoteTable(File, SongEndTick(File), Song);
    const int64_t EndSample = Schedule.EndSample;

    TEventScheduler Scheduler(44100);
    Scheduler.Load(Schedule);
    Scheduler.SetSpeed(Speed);
    TNoteOnFrames Out;
    Scheduler.Play();
    while (!Out.Ended) Scheduler.Render(512, 0, Out);

    ASSERT_EQ(int32_t(Out.Frames.size()), Song.LastNote + 1);  // every note dispatched
    double Worst = 0;
    for (size_t I = 0; I < Out.Frames.size(); ++I) {
        const double HeardSongMs = double(Out.Frames[I]) * Speed / 100 * 1000 / 44100;
        Worst = std::max(Worst, std::abs(Song.NoteTable[I].StartTime - HeardSongMs));
    }
    // One output frame of rounding beyond the half step.
    EXPECT_LE(Worst, 50.0 + 1000.0 * Speed / 100 / 44100);
    // The whole song takes its length divided by the speed.
    EXPECT_NEAR(double(Out.EndedAt), double(EndSample) * 100 / Speed, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, TimelineAgreementAtSpeed,
    testing::Combine(testing::ValuesIn(kAgreementCases), testing::Values(50, 200)),
    [](const auto& Info) {
        return std::string(std::get<0>(Info.param).Name) + "At" +
               std::to_string(std::get<1>(Info.param));
    });

}  // namespace
