#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "schedule/EventScheduler.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Writes down what the scheduler asks of the synthesizer, in order.
class TRecordingOutput : public TScheduleOutput {
public:
    std::vector<std::string> Log;
    void Send(const TScheduledEvent& E) override {
        Log.push_back("send " + std::to_string(E.Data1));
    }
    void Render(int From, int Frames) override {
        Log.push_back("render " + std::to_string(From) + "+" + std::to_string(Frames));
    }
    void End() override { Log.push_back("end"); }
    std::vector<std::string> Take() { return std::exchange(Log, {}); }
};

// Note-ons whose key is their number in the song, so that the log shows which one went out.
// At 1000 Hz a sample is a millisecond, which keeps the logs readable.
TEventSchedule Song(const std::vector<double>& TimesMs, long double EndMs,
                    int32_t SampleRate = 1000) {
    TEventSchedule Schedule;
    Schedule.SampleRate = SampleRate;
    for (size_t I = 0; I < TimesMs.size(); ++I)
        Schedule.Events.push_back(
            {std::llrint(TimesMs[I] * SampleRate / 1000), 0x90, uint8_t(I), 100});
    Schedule.EndMs = EndMs;
    Schedule.EndSample = std::llrint(EndMs * SampleRate / 1000);
    return Schedule;
}

TEventScheduler Loaded(TEventSchedule Schedule) {
    TEventScheduler Scheduler(Schedule.SampleRate);
    Scheduler.Load(Schedule);
    return Scheduler;
}

TEST(EventSchedulerTest, SendsEachEventAtItsSampleWithinABlockAndStopsAtTheEnd) {
    // Two events share sample 3; the last one falls on the song's end.
    TEventScheduler S = Loaded(Song({0, 3, 3, 10, 20}, 20));
    TRecordingOutput Out;
    S.Play();

    S.Render(8, 0, Out);
    EXPECT_THAT(Out.Take(), ElementsAre("send 0", "render 0+3", "send 1", "send 2", "render 3+5"));
    S.Render(8, 0, Out);
    EXPECT_THAT(Out.Take(), ElementsAre("render 0+2", "send 3", "render 2+6"));
    EXPECT_EQ(S.Sample(), 16);
    EXPECT_EQ(S.PositionMs(), 16);

    // The end comes within the block: the event on it still goes out, the rest of the block
    // renders the release, and the position stays at the end.
    S.Render(8, 0, Out);
    EXPECT_THAT(Out.Take(), ElementsAre("render 0+4", "send 4", "end", "render 4+4"));
    EXPECT_FALSE(S.Playing());
    EXPECT_EQ(S.Sample(), 20);
    EXPECT_EQ(S.PositionMs(), 20);
}

TEST(EventSchedulerTest, StoppedRendersWholeBlocksAndSendsNothing) {
    TEventScheduler S = Loaded(Song({0, 1}, 10));
    TRecordingOutput Out;
    S.Render(64, 0, Out);
    EXPECT_THAT(Out.Take(), ElementsAre("render 0+64"));
    EXPECT_EQ(S.Sample(), 0);

    S.Play();
    S.Render(1, 0, Out);
    S.Stop();
    Out.Take();
    S.Render(64, 0, Out);
    EXPECT_THAT(Out.Take(), ElementsAre("render 0+64"));
    EXPECT_EQ(S.Sample(), 1);
}

struct TSeekCase {
    const char* Name;
    int32_t Ms;
    int64_t Sample;
    size_t Next;
    int32_t PositionMs;
};

class EventSchedulerSeekTest : public testing::TestWithParam<TSeekCase> {};

TEST_P(EventSchedulerSeekTest, GoesToTheSampleAndTheFirstEventDueThere) {
    const TSeekCase& C = GetParam();
    TEventScheduler S = Loaded(Song({0, 10, 10, 20}, 30, 44100));
    const TEventScheduler::TSeek To = S.PlanSeek(C.Ms);
    EXPECT_EQ(To.Sample, C.Sample);
    EXPECT_EQ(To.Next, C.Next);
    S.Seek(To);
    EXPECT_EQ(S.PositionMs(), C.PositionMs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventSchedulerSeekTest,
    testing::Values(TSeekCase{"BeforeTheStartIsTheStart", -5, 0, 0, 0},
                    // 44.1 samples, rounded up so that the position reads back 1 ms.
                    TSeekCase{"RoundsUpToReadBackTheSameMs", 1, 45, 1, 1},
                    TSeekCase{"OntoEventsTheyStillPlay", 10, 441, 1, 10},
                    TSeekCase{"BetweenEvents", 15, 662, 3, 15},
                    TSeekCase{"PastTheEndIsTheEnd", 1000, 1323, 4, 30}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EventSchedulerTest, AfterASeekPlaysOnFromThereWithoutTheEventsBefore) {
    TEventScheduler S = Loaded(Song({0, 5, 12, 15}, 20));
    TRecordingOutput Out;
    S.Seek(S.PlanSeek(6));
    S.Play();
    S.Render(10, 0, Out);
    EXPECT_THAT(Out.Take(),
                ElementsAre("render 0+6", "send 2", "render 6+3", "send 3", "render 9+1"));
}

TEST(EventSchedulerTest, PositionLeavesOutWhatTheOutputStillHoldsWhilePlaying) {
    TEventScheduler S = Loaded(Song({}, 1000));
    TRecordingOutput Out;
    constexpr int32_t Latency = 100;
    S.Play();
    S.Render(64, Latency, Out);
    EXPECT_EQ(S.PositionMs(), 0);
    S.Render(64, Latency, Out);
    EXPECT_EQ(S.PositionMs(), 28);  // 128 rendered, 100 still in the output

    // Stopped, what the output held counts as heard; playing again starts the count afresh.
    S.Stop();
    EXPECT_EQ(S.PositionMs(), 128);
    S.Play();
    S.Render(10, Latency, Out);
    EXPECT_EQ(S.PositionMs(), 128);

    // A seek starts it afresh too.
    S.Seek(S.PlanSeek(500));
    EXPECT_EQ(S.PositionMs(), 500);
    S.Render(30, Latency, Out);
    EXPECT_EQ(S.PositionMs(), 500);
}

TEST(EventSchedulerTest, SkippingAheadSendsThePassedEventsAtTheNextRender) {
    TEventScheduler S = Loaded(Song({0, 5, 9}, 20));
    TRecordingOutput Out;
    S.Play();
    S.SkipFrames(8);
    S.Render(4, 0, Out);
    EXPECT_THAT(Out.Take(), ElementsAre("send 0", "send 1", "render 0+1", "send 2", "render 1+3"));
    S.SkipFrames(-2);  // never backwards
    EXPECT_EQ(S.Sample(), 12);
}

TEST(EventSchedulerTest, LoadHandsBackTheOldScheduleAndStartsStoppedAtZero) {
    TEventScheduler S = Loaded(Song({0, 5}, 20));
    TRecordingOutput Out;
    S.Play();
    S.Render(8, 0, Out);
    TEventSchedule Next = Song({1}, 7);
    S.Load(Next);
    EXPECT_EQ(Next.Events.size(), 2u);
    EXPECT_FALSE(S.Playing());
    EXPECT_EQ(S.Sample(), 0);
    EXPECT_EQ(S.Next(), 0u);
    EXPECT_EQ(S.Length(), 7);
    EXPECT_EQ(S.EndSample(), 7);

    TEventSchedule None;
    S.Load(None);
    EXPECT_EQ(S.Length(), 0);
    EXPECT_THAT(S.Schedule().Events, IsEmpty());
}

// Writes down the output frame at which each event goes out: what a listener hears when.
class TFrameLog : public TScheduleOutput {
public:
    std::vector<std::pair<int, int64_t>> Sent;  // key (or 1000 + controller of a seam), frame
    int64_t Frames = 0;
    bool Ended = false;
    int64_t EndedAt = -1;
    void Send(const TScheduledEvent& E) override {
        Sent.push_back({(E.Status & 0xF0) == 0xB0 ? 1000 + E.Data1 : E.Data1, Frames});
    }
    void Render(int, int N) override { Frames += N; }
    void End() override {
        if (!Ended) EndedAt = Frames;
        Ended = true;
    }
    std::vector<int> Keys() const {
        std::vector<int> K;
        for (const auto& [Key, At] : Sent)
            if (Key < 1000) K.push_back(Key);
        return K;
    }
};

// Plays S whole in blocks of Block frames.
void PlayOut(TEventScheduler& S, TFrameLog& Out, int Block = 7) {
    S.Play();
    for (int I = 0; I < 10000 && !Out.Ended; ++I) S.Render(Block, 0, Out);
}

struct TSpeedCase {
    const char* Name;
    int32_t Percent;
    std::vector<int64_t> SentAt;  // frames of the events at 0, 10 and 25 ms
    int64_t EndsAt;               // frame of the end of a 40 ms song
};

class SpeedTest : public testing::TestWithParam<TSpeedCase> {};

TEST_P(SpeedTest, EventsAndTheEndComeAtTheirSongTimeDividedByTheSpeed) {
    TEventScheduler S = Loaded(Song({0, 10, 25}, 40));
    S.SetSpeed(GetParam().Percent);
    TFrameLog Out;
    PlayOut(S, Out);
    std::vector<int64_t> At;
    for (const auto& [Key, Frame] : Out.Sent) At.push_back(Frame);
    EXPECT_EQ(At, GetParam().SentAt);
    EXPECT_EQ(Out.EndedAt, GetParam().EndsAt);
    EXPECT_EQ(S.PositionMs(), 40);
}

INSTANTIATE_TEST_SUITE_P(
    EventSchedulerTest, SpeedTest,
    testing::ValuesIn(std::vector<TSpeedCase>{
        {"AsWritten", 100, {0, 10, 25}, 40},
        {"Half", 50, {0, 20, 50}, 80},
        {"Double", 200, {0, 5, 13}, 20},  // 12.5 frames: the first frame that reaches it
        {"Slowest", 25, {0, 40, 100}, 160},
        {"NotADivisor", 30, {0, 34, 84}, 134},
    }),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EventSchedulerTest, ASpeedChangeGoesOnFromThePositionReachedWithNothingLostOrSentTwice) {
    TEventScheduler S = Loaded(Song({0, 10, 20, 30}, 40));
    TFrameLog Out;
    S.Play();
    S.Render(15, 0, Out);
    S.SetSpeed(50);
    EXPECT_EQ(S.Sample(), 15);
    S.Render(20, 0, Out);  // 10 ms of song
    EXPECT_EQ(S.Sample(), 25);
    S.SetSpeed(200);
    PlayOut(S, Out);
    EXPECT_THAT(Out.Keys(), ElementsAre(0, 1, 2, 3));
    // Event 2 (20 ms) five song-ms after the change at half speed; event 3 at 30 ms, 5 ms of
    // song after the next change at double speed.
    EXPECT_EQ(Out.Sent[2].second, 25);
    EXPECT_EQ(Out.Sent[3].second, 38);
    EXPECT_EQ(Out.EndedAt, 43);
}

// One note-on a millisecond from 0 to 9, the loop from 3 up to 6 ms.
TEventScheduler Looped(int32_t Speed = 100) {
    TEventScheduler S = Loaded(Song({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 12));
    S.SetSpeed(Speed);
    S.SetLoop(S.PlanLoop(3, 6));
    return S;
}

TEST(EventSchedulerTest, ALoopSendsTheSeamAtItsEndAndGoesOnAtItsStartWithoutAGap) {
    TEventScheduler S = Looped();
    TFrameLog Out;
    S.Play();
    S.Render(12, 0, Out);
    EXPECT_THAT(Out.Keys(), ElementsAre(0, 1, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5));
    EXPECT_EQ(S.LoopJumps(), 3u);
    EXPECT_EQ(S.Sample(), 3);
    // Every output frame rendered: the jump takes none.
    EXPECT_EQ(Out.Frames, 12);
    // The seam comes at the loop's end, before the start's events: pedal up and all notes
    // off on every channel first.
    const auto Seam = std::find_if(Out.Sent.begin(), Out.Sent.end(),
                                   [](const auto& E) { return E.first >= 1000; });
    ASSERT_NE(Seam, Out.Sent.end());
    EXPECT_EQ(Seam->second, 6);
    EXPECT_EQ(Seam->first, 1000 + 64);
    EXPECT_EQ((Seam + 1)->first, 1000 + 123);
}

TEST(EventSchedulerTest, ALoopHoldsAtOtherSpeedsAndClearingItPlaysOnToTheEnd) {
    TEventScheduler S = Looped(50);
    TFrameLog Out;
    S.Play();
    S.Render(20, 0, Out);  // 10 ms of song: 0 to 5, 3 to 5, then 3 again
    EXPECT_THAT(Out.Keys(), ElementsAre(0, 1, 2, 3, 4, 5, 3, 4, 5, 3));
    S.SetLoop(std::nullopt);
    PlayOut(S, Out);
    EXPECT_THAT(Out.Keys(), ElementsAre(0, 1, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5, 6, 7, 8, 9));
}

TEST(EventSchedulerTest, ASongSoughtPastTheLoopsEndPlaysOnThroughAndOneBeforeItLoops) {
    TEventScheduler S = Looped();
    TFrameLog Out;
    S.Seek(S.PlanSeek(7));
    PlayOut(S, Out);
    EXPECT_THAT(Out.Keys(), ElementsAre(7, 8, 9));
    EXPECT_EQ(S.LoopJumps(), 0u);

    TFrameLog Again;
    S.Seek(S.PlanSeek(5));
    S.Play();
    S.Render(3, 0, Again);
    EXPECT_THAT(Again.Keys(), ElementsAre(5, 3, 4));
}

TEST(EventSchedulerTest, AnEndMarkedJustBehindTheRenderedPositionJumpsAtOnce) {
    // 1 kHz: a quarter second is 250 samples. The loop's end was marked where the listener
    // was, 3 ms ago by the output's latency.
    TEventScheduler S = Loaded(Song({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 600));
    TFrameLog Out;
    S.Play();
    S.Render(6, 0, Out);
    S.SetLoop(S.PlanLoop(1, 3));
    // Sample 6 folds to 2, the frame rendered brings it to the end again and back to 1: the
    // silent clock's view agrees.
    EXPECT_EQ(S.SampleAfter(S.SubPosition(), 1), 1);
    S.Render(1, 0, Out);
    EXPECT_THAT(Out.Keys(), ElementsAre(0, 1, 2, 3, 4, 5, 1, 2));
    EXPECT_EQ(S.LoopJumps(), 2u);
    EXPECT_EQ(S.Sample(), 1);

    // Far past it (a seek beyond the loop, then a loop set behind), the song plays on.
    S.Seek(S.PlanSeek(300));
    S.SetLoop(S.PlanLoop(1, 3));
    S.Render(5, 0, Out);
    EXPECT_EQ(S.LoopJumps(), 2u);
    EXPECT_EQ(S.Sample(), 305);
}

struct TClockCase {
    const char* Name;
    int32_t Speed;
    bool Loop;
    int64_t Frames;
};

class SampleAfterTest : public testing::TestWithParam<TClockCase> {};

// The silent clock tells the position from real time with SampleAfter while the renderer
// moves it: the two must agree, through speed and loop jumps alike.
TEST_P(SampleAfterTest, AgreesWithWhereRenderingBringsTheSong) {
    TEventScheduler S = Loaded(Song({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 12));
    S.SetSpeed(GetParam().Speed);
    if (GetParam().Loop) S.SetLoop(S.PlanLoop(3, 6));
    TFrameLog Out;
    S.Play();
    S.Render(2, 0, Out);
    const int64_t From = S.SubPosition();
    S.Render(int(GetParam().Frames), 0, Out);
    EXPECT_EQ(S.SampleAfter(From, GetParam().Frames), S.Sample());

    // Skipping (the silent clock behind real time) lands where rendering would.
    TEventScheduler T = Loaded(Song({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 12));
    T.SetSpeed(GetParam().Speed);
    if (GetParam().Loop) T.SetLoop(T.PlanLoop(3, 6));
    T.Play();
    T.Render(2, 0, Out);
    T.SkipFrames(GetParam().Frames);
    EXPECT_EQ(T.Sample(), S.Sample());
}

INSTANTIATE_TEST_SUITE_P(EventSchedulerTest, SampleAfterTest,
                         testing::ValuesIn(std::vector<TClockCase>{
                             {"AsWritten", 100, false, 5},
                             {"Slow", 30, false, 17},
                             {"FastToTheEnd", 200, false, 40},
                             {"LoopOnce", 100, true, 5},
                             {"LoopManyTimesSlow", 70, true, 23},
                             {"LoopFast", 175, true, 9},
                         }),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
