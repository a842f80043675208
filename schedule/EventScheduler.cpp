/*
 * Turns a time-ordered event list into sends and render calls that meet at the right sample. FSub
 * holds the position in hundredths of a sample and FNext the next event to send, so a seek or a
 * loop jump sets both. Render alternates between sending what is due and rendering up to the next
 * event, loop end or song end. PlanSeek and PlanLoop change nothing; their results hold for the
 * schedule they were made from.
 */
#include "schedule/EventScheduler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "schedule/SongTimes.h"

namespace {

// Binary search, so Events must be sorted by sample. Of several events at one sample it finds the
// first; past the last event it gives Events.size().
size_t FirstDueAt(const TScheduledEvents& Events, int64_t Sample) {
    return size_t(std::lower_bound(Events.begin(), Events.end(), Sample,
                                   [](const TScheduledEvent& E, int64_t T) { return E.Sample < T; }) -
                  Events.begin());
}

}  // namespace

std::optional<TLoopPlan> PlanLoopOf(const TEventSchedule& Schedule, int64_t StartSample,
                                    int64_t EndSample) {
    if (EndSample <= StartSample) return std::nullopt;
    const auto& Events = Schedule.Events;
    const size_t StartNext = FirstDueAt(Events, StartSample);
    // Events at EndSample stay out of the loop and those at StartSample are replayed, so both
    // channel states stop just before their sample.
    return TLoopPlan{StartSample, EndSample, StartNext,
                     LoopSeamMessages(ChannelStateBefore(Events, FirstDueAt(Events, EndSample)),
                                      ChannelStateBefore(Events, StartNext))};
}

void TEventScheduler::Load(TEventSchedule& Schedule) {
    std::swap(FSchedule, Schedule);
    FEndSample = FSchedule.EndSample;
    FLength = LengthMs(FSchedule);
    FNext = 0;
    FSub = 0;
    FPlaying = false;
    // The loop's StartNext indexes the old events. Speed and lane filter carry over to the new
    // song.
    FLoop.reset();
    FLoopArmed = false;
    FSeamDue = false;
    FLoopJumps = 0;
}

void TEventScheduler::Play() {
    if (!FPlaying) FHeldBack = 0;
    FPlaying = true;
}

TEventScheduler::TSeek TEventScheduler::PlanSeek(int32_t Ms) const {
    const TSeekTarget To = SeekTarget(FSchedule, Ms);
    return {To.Sample, To.Next};
}

void TEventScheduler::Seek(const TSeek& To) {
    FHeldBack = 0;
    FNext = To.Next;
    FSub = To.Sample * kSub;
    FLoopArmed = LoopArmedAt(FSub);
    FSeamDue = false;
}

void TEventScheduler::SetSpeed(int32_t Percent) {
    // At least 1, since Render divides by the speed.
    FSpeed = std::clamp(Percent, 1, 1000);
}

std::optional<TLoopPlan> TEventScheduler::PlanLoop(int32_t StartMs, int32_t EndMs) const {
    return PlanLoopOf(FSchedule, PlanSeek(StartMs).Sample, PlanSeek(EndMs).Sample);
}

void TEventScheduler::SetLoop(std::optional<TLoopPlan> Loop) {
    FLoop = std::move(Loop);
    // An end marked where the song is now lies behind what has been rendered (the output's
    // latency, the silent clock's catching up): a song that has just passed it jumps at once.
    FLoopArmed = FLoop && FSub < (FLoop->EndSample + FSampleRate / 4) * kSub;
    FSeamDue = false;
}

int64_t TEventScheduler::Folded(int64_t Sub) const {
    const int64_t Start = FLoop->StartSample * kSub, End = FLoop->EndSample * kSub;
    // Keeps the overshoot: in a loop from 1000 to 1500, 150050 becomes 100050. PlanLoopOf yields
    // no empty loop, which keeps the divisor above zero.
    return Start + (Sub - End) % (End - Start);
}

int64_t TEventScheduler::SampleAfter(int64_t FromSub, int64_t Frames) const {
    int64_t Sub = FromSub + Frames * FSpeed;
    if (FLoopArmed && Sub >= FLoop->EndSample * kSub) Sub = Folded(Sub);
    return std::min(Sub / kSub, FEndSample);
}

void TEventScheduler::SkipFrames(int64_t Frames) {
    if (Frames <= 0) return;
    FSub += Frames * FSpeed;
    if (FLoopArmed && FSub >= FLoop->EndSample * kSub) {
        FSub = Folded(FSub);
        FNext = FLoop->StartNext;
        // There is no output to send to here, so Render sends the seam, then the events from
        // StartNext up to the folded position.
        FSeamDue = true;
        ++FLoopJumps;
    }
    FSub = std::min(FSub, FEndSample * kSub);
}

void TEventScheduler::JumpToLoopStart(TScheduleOutput& Out) {
    for (const TScheduledEvent& E : FLoop->Seam) Out.Send(E);
    FSub = Folded(FSub);
    FNext = FLoop->StartNext;
    ++FLoopJumps;
}

void TEventScheduler::Render(int Frames, int32_t Latency, TScheduleOutput& Out) {
    const auto& Events = FSchedule.Events;
    if (FReleasePending) {
        FReleasePending = false;
        // Controller 123 is MIDI's all notes off. The flag is set only along with a filter, so
        // FFilter is not null here.
        for (int C = 0; C < 16; ++C)
            if (FFilter->Release[size_t(C)]) Out.Send({FSub / kSub, uint8_t(0xB0 | C), 123, 0});
    }
    int Done = 0;
    while (Done < Frames) {
        int64_t Chunk = Frames - Done;
        if (FPlaying) {
            if (FSeamDue) {
                for (const TScheduledEvent& E : FLoop->Seam) Out.Send(E);
                FSeamDue = false;
            }
            // Comes before the events below, so that those at the loop's end do not sound.
            if (FLoopArmed && FSub >= FLoop->EndSample * kSub) JumpToLoopStart(Out);
            for (; FNext < Events.size() && Events[FNext].Sample * kSub <= FSub; ++FNext) {
                const TScheduledEvent& E = Events[FNext];
                if (!FFilter || FFilter->Passes(FNext, uint8_t(E.Status), uint8_t(E.Data2)))
                    Out.Send(E);
            }
            if (FSub >= FEndSample * kSub) {
                // The end: the position stays there.
                FPlaying = false;
                Out.End();
            } else {
                // What was due has been handled, so Until lies ahead of FSub and the chunk is at
                // least one frame. An event 10 samples ahead at speed 300 takes (1000 + 299) / 300
                // = 4 frames.
                int64_t Until =
                    FNext < Events.size() ? std::min(Events[FNext].Sample, FEndSample) : FEndSample;
                if (FLoopArmed) Until = std::min(Until, FLoop->EndSample);
                // Output frames until the song gets there, rounded up: the event sounds at the
                // first frame that reaches it.
                Chunk = std::min(Chunk, (Until * kSub - FSub + FSpeed - 1) / FSpeed);
            }
        }
        Out.Render(Done, int(Chunk));
        if (FPlaying) {
            FSub += Chunk * FSpeed;
            FHeldBack = std::min<int64_t>(FHeldBack + Chunk, Latency);
            // At once, so that the position read between blocks is already back at the start.
            if (FLoopArmed && FSub >= FLoop->EndSample * kSub) JumpToLoopStart(Out);
        }
        Done += int(Chunk);
    }
}

int32_t TEventScheduler::PositionMs() const {
    const int64_t Sample = FSub / kSub;
    // Output frames become song samples through the speed: 4410 frames held back at speed 50 are
    // 2205 samples.
    return MsOfSample(FPlaying ? std::max<int64_t>(0, Sample - FHeldBack * FSpeed / kSub) : Sample);
}

int32_t TEventScheduler::MsOfSample(int64_t Sample) const {
    // The length is rounded to the nearest ms, so the division below could end one short of it.
    if (Sample >= FEndSample) return FLength;
    return int32_t(std::min<int64_t>(Sample * 1000 / FSampleRate, FLength));
}
