#include "schedule/EventScheduler.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

void TEventScheduler::Load(TEventSchedule& Schedule) {
    std::swap(FSchedule, Schedule);
    FEndSample = FSchedule.EndSample;
    FLength =
        static_cast<int32_t>(std::min<long double>(INT32_MAX, std::nearbyint(FSchedule.EndMs)));
    FNext = 0;
    FSample = 0;
    FPlaying = false;
}

void TEventScheduler::Play() {
    if (!FPlaying) FHeldBack = 0;
    FPlaying = true;
}

TEventScheduler::TSeek TEventScheduler::PlanSeek(int32_t Ms) const {
    Ms = std::clamp(Ms, 0, FLength);
    const int64_t Target = (int64_t(Ms) * FSampleRate + 999) / 1000;
    const auto& Events = FSchedule.Events;
    const auto Next =
        std::lower_bound(Events.begin(), Events.end(), Target,
                         [](const TScheduledEvent& E, int64_t T) { return E.Sample < T; });
    return {Target, size_t(Next - Events.begin())};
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
    if (FReleasePending) {
        FReleasePending = false;
        for (int C = 0; C < 16; ++C)
            if (FFilter->Release[size_t(C)]) Out.Send({FSample, uint8_t(0xB0 | C), 123, 0});
    }
    int Done = 0;
    while (Done < Frames) {
        int64_t Chunk = Frames - Done;
        if (FPlaying) {
            for (; FNext < Events.size() && Events[FNext].Sample <= FSample; ++FNext) {
                const TScheduledEvent& E = Events[FNext];
                if (!FFilter || FFilter->Passes(FNext, uint8_t(E.Status), uint8_t(E.Data2)))
                    Out.Send(E);
            }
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
