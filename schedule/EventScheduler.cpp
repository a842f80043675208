#include "schedule/EventScheduler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "schedule/SongTimes.h"

void TEventScheduler::Load(TEventSchedule& Schedule) {
    std::swap(FSchedule, Schedule);
    FEndSample = FSchedule.EndSample;
    FLength = LengthMs(FSchedule);
    FNext = 0;
    FSample = 0;
    FPlaying = false;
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
    FSample = To.Sample;
}

void TEventScheduler::SkipTo(int64_t Sample) {
    FSample = std::max(FSample, Sample);
}

void TEventScheduler::Render(int Frames, int32_t Latency, TScheduleOutput& Out) {
    const auto& Events = FSchedule.Events;
    int Done = 0;
    while (Done < Frames) {
        int64_t Chunk = Frames - Done;
        if (FPlaying) {
            while (FNext < Events.size() && Events[FNext].Sample <= FSample)
                Out.Send(Events[FNext++]);
            if (FSample >= FEndSample) {
                // The end: the position stays there.
                FPlaying = false;
                Out.End();
            } else {
                const int64_t Until =
                    FNext < Events.size() ? std::min(Events[FNext].Sample, FEndSample) : FEndSample;
                Chunk = std::min(Chunk, Until - FSample);
            }
        }
        Out.Render(Done, int(Chunk));
        if (FPlaying) {
            FSample += Chunk;
            FHeldBack = std::min<int64_t>(FHeldBack + Chunk, Latency);
        }
        Done += int(Chunk);
    }
}

int32_t TEventScheduler::PositionMs() const {
    return MsOfSample(FPlaying ? FSample - FHeldBack : FSample);
}

int32_t TEventScheduler::MsOfSample(int64_t Sample) const {
    if (Sample >= FEndSample) return FLength;
    return int32_t(std::min<int64_t>(Sample * 1000 / FSampleRate, FLength));
}
