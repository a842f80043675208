#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
    S.SkipTo(8);
    S.Render(4, 0, Out);
    EXPECT_THAT(Out.Take(), ElementsAre("send 0", "send 1", "render 0+1", "send 2", "render 1+3"));
    S.SkipTo(2);  // never backwards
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

}  // namespace
