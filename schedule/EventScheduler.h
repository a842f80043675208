#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "schedule/EventSchedule.h"
#include "timeline/LaneSwitches.h"

// Where the scheduler's decisions go: the synthesizer in the player, a recording in tests.
class TScheduleOutput {
public:
    virtual ~TScheduleOutput() = default;
    virtual void Send(const TScheduledEvent& E) = 0;
    // Renders frames [From, From + Frames) of the block being rendered.
    virtual void Render(int From, int Frames) = 0;
    // The song has reached its end: what still sounds is released.
    virtual void End() = 0;
};

// Which event of the song goes to the synthesizer at which sample. A block is rendered in
// pieces that end where the next event is due, so that every event sounds at its own sample
// and the position is exactly the music rendered so far. Not thread-safe: the player holds
// its lock around every call that changes it.
class TEventScheduler {
public:
    explicit TEventScheduler(int32_t SampleRate) : FSampleRate(SampleRate) {}

    // Takes Schedule, timed at this scheduler's sample rate, in exchange for the one held, stopped at sample 0. The old schedule comes
    // back in Schedule, for the caller to free outside its lock: a huge one takes a while.
    void Load(TEventSchedule& Schedule);
    void Play();
    void Stop() { FPlaying = false; }
    // Muted and soloed lanes from the next event on; null lets everything through.
    // Its channels to release go out before the next event.
    void SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) {
        FFilter = std::move(Filter);
        FReleasePending = FFilter != nullptr;
    }

    // Where a seek to Ms goes: the sample, rounded up so that the position read back is Ms
    // itself, and the first event due there.
    struct TSeek {
        int64_t Sample = 0;
        size_t Next = 0;
    };
    TSeek PlanSeek(int32_t Ms) const;
    void Seek(const TSeek& To);
    // Moves the position forward to Sample (if it is behind) without rendering; the events
    // passed over go out at the next render.
    void SkipTo(int64_t Sample);

    // Renders Frames frames through Out, sending every event whose sample comes up. Latency is
    // the frames by which what is heard lags what was rendered (see PositionMs).
    void Render(int Frames, int32_t Latency, TScheduleOutput& Out);

    bool Playing() const { return FPlaying; }
    int64_t Sample() const { return FSample; }
    int64_t EndSample() const { return FEndSample; }
    int32_t Length() const { return FLength; }
    size_t Next() const { return FNext; }
    const TEventSchedule& Schedule() const { return FSchedule; }
    // The position heard: while playing, what is still held back by the output's latency
    // since Play or a seek does not count yet.
    int32_t PositionMs() const;

    int32_t MsOfSample(int64_t Sample) const;

private:
    const int32_t FSampleRate;
    TEventSchedule FSchedule;
    int64_t FEndSample = 0;
    int32_t FLength = 0;
    size_t FNext = 0;     // next event to send
    int64_t FSample = 0;  // song position in samples
    bool FPlaying = false;
    int64_t FHeldBack = 0;  // song frames rendered since Play or a seek, still in the output
    std::shared_ptr<const TLaneFilter> FFilter;
    bool FReleasePending = false;
};
