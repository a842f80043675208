#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>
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

// A passage played over and over: reaching EndSample, playback goes on at StartSample, first
// sending Seam (what takes the synthesizer from the song's state at the end to that at the
// start, held notes ended).
struct TLoopPlan {
    int64_t StartSample = 0;
    int64_t EndSample = 0;
    size_t StartNext = 0;  // the first event due at StartSample
    std::vector<TScheduledEvent> Seam;
};

// The loop of Schedule from StartSample up to EndSample; nullopt when it would be empty.
std::optional<TLoopPlan> PlanLoopOf(const TEventSchedule& Schedule, int64_t StartSample,
                                    int64_t EndSample);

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
    // Moves the position on by what Frames of output play, without rendering; the events
    // passed over go out at the next render (after the seam, where the loop's end is passed).
    void SkipFrames(int64_t Frames);

    // Song samples per 100 output frames: 100 plays the song as written, 50 at half speed.
    // The next frame rendered plays at the new speed; what sounds goes on.
    void SetSpeed(int32_t Percent);
    int32_t Speed() const { return FSpeed; }
    // Plan from PlanLoop; nullopt plays on through. Armed only when the position is before
    // the loop's end (or a quarter second past it, where it jumps at once), so that a song
    // sought past it plays on to its end.
    void SetLoop(std::optional<TLoopPlan> Loop);
    std::optional<TLoopPlan> PlanLoop(int32_t StartMs, int32_t EndMs) const;
    const std::optional<TLoopPlan>& Loop() const { return FLoop; }
    // Jumps from the loop's end back to its start since the song was loaded.
    uint32_t LoopJumps() const { return FLoopJumps; }
    // The song's sample after Frames of output from FromSub (the position, see SubPosition),
    // at the present speed and through the loop's jumps: a clock that runs beside the
    // renderer can tell where the song is without it.
    int64_t SampleAfter(int64_t FromSub, int64_t Frames) const;
    // The position in hundredths of a sample: a speed other than 100 leaves fractions.
    int64_t SubPosition() const { return FSub; }

    // Renders Frames frames through Out, sending every event whose sample comes up. Latency is
    // the frames by which what is heard lags what was rendered (see PositionMs).
    void Render(int Frames, int32_t Latency, TScheduleOutput& Out);

    bool Playing() const { return FPlaying; }
    int64_t Sample() const { return FSub / kSub; }
    int64_t EndSample() const { return FEndSample; }
    int32_t Length() const { return FLength; }
    size_t Next() const { return FNext; }
    const TEventSchedule& Schedule() const { return FSchedule; }
    // The position heard: while playing, what is still held back by the output's latency
    // since Play or a seek does not count yet.
    int32_t PositionMs() const;

    int32_t MsOfSample(int64_t Sample) const;

private:
    static constexpr int64_t kSub = 100;
    bool LoopArmedAt(int64_t Sub) const { return FLoop && Sub < FLoop->EndSample * kSub; }
    // Sub folded back into the loop once past its end.
    int64_t Folded(int64_t Sub) const;
    void JumpToLoopStart(TScheduleOutput& Out);

    const int32_t FSampleRate;
    TEventSchedule FSchedule;
    int64_t FEndSample = 0;
    int32_t FLength = 0;
    size_t FNext = 0;     // next event to send
    int64_t FSub = 0;  // song position in hundredths of a sample
    int32_t FSpeed = 100;
    std::optional<TLoopPlan> FLoop;
    bool FLoopArmed = false;
    bool FSeamDue = false;  // SkipFrames passed the loop's end: the seam goes out at the next render
    uint32_t FLoopJumps = 0;
    bool FPlaying = false;
    int64_t FHeldBack = 0;  // song frames rendered since Play or a seek, still in the output
    std::shared_ptr<const TLaneFilter> FFilter;
    bool FReleasePending = false;
};
