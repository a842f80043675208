#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "schedule/EventScheduler.h"
#include "schedule/EventSchedule.h"
#include "timeline/LaneSwitches.h"
#include "control/Sequencer.h"

class TMidiOutputPort;

// The sequencer for an external synthesizer: sends the song's channel messages to a MIDI port
// from a thread of its own on the monotonic clock, the port's lead ahead of their times.
// Position is the time played. Stop and every seek silence all 16 channels (all notes off,
// reset controllers); a seek then restores program, controllers, bend and pressure at the
// target. Public methods are called from one thread (the GUI thread).
class TMidiOutputPlayer : public TSequencer {
public:
    using TClock = std::chrono::steady_clock;

    // Port outlives the player; it is used with the player's lock held.
    explicit TMidiOutputPlayer(TMidiOutputPort& Port);
    ~TMidiOutputPlayer() override;
    TMidiOutputPlayer(const TMidiOutputPlayer&) = delete;
    TMidiOutputPlayer& operator=(const TMidiOutputPlayer&) = delete;

    // Throws EMCIDeviceError as the built-in sequencer does.
    void Open(const std::string& FileName) override;
    void OpenLoaded(const std::string& FileName, const TMidiFile& Loaded) override;
    void SetTimeFormatMilliseconds() override {}
    void Play() override;
    void Stop() override;
    int32_t Position() override;
    void SetPosition(int32_t Ms) override;
    void Rewind() override;
    int32_t Length() override;
    bool IsOpen() const override;
    void SetSpeed(int32_t Percent) override;
    int32_t Speed() const override;
    void SetLoop(std::optional<TLoopSpan> Loop) override;
    std::optional<TLoopSpan> Loop() const override;
    uint32_t LoopJumps() const override;
    void SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) override;

    // The open song's messages (for tests: what should arrive, and when).
    const TEventSchedule& Schedule() const { return FSchedule; }
    // When the song's time 0 was, or would have been, on the monotonic clock while playing.
    TClock::time_point Origin() const;

private:
    void SendLoop();  // the sending thread
    void RequireOpen() const;
    // All notes off and reset controllers on every channel, with or without what was sent
    // ahead and not yet played.
    void SilenceLocked(bool DropSentAhead = true);
    int32_t PositionLocked() const;
    // The schedule is timed in microseconds: a port's clock has no samples.
    static constexpr int32_t kMicrosecondsPerSecond = 1000000;
    TClock::time_point TimeOf(int64_t Us) const;
    // The song's time in microseconds at When, while playing.
    int64_t SongUsAt(TClock::time_point When) const;
    void SendNow(const TScheduledEvent& E);
    void StartAt(int32_t Ms);

    TMidiOutputPort& FPort;
    const TClock::duration FLead;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    TEventSchedule FSchedule;  // written by the GUI thread under FLock
    std::shared_ptr<const TLaneFilter> FFilter;  // under FLock
    int32_t FLength = 0;
    size_t FNext = 0;
    bool FOpen = false;
    bool FPlaying = false;
    bool FQuit = false;
    int32_t FStoppedAt = 0;  // the position while not playing
    // While playing, the song's time FAnchorUs was (or will be) heard at FAnchor; from there
    // it runs at FSpeed per cent of real time.
    TClock::time_point FAnchor;
    int64_t FAnchorUs = 0;
    int32_t FSpeed = 100;
    std::optional<TLoopPlan> FLoop;  // in microseconds
    bool FLoopArmed = false;
    uint32_t FLoopJumps = 0;
    std::thread FThread;         // last: starts once the rest is made
};
