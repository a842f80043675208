/*
 * Plays a song's schedule to a MIDI port from one thread, which sleeps until the next event, the
 * loop's end or the song's end needs it. Song time and clock time are tied by one anchor pair and
 * a speed, so a start, a seek, a change of speed or a loop jump moves the anchor and leaves the
 * schedule alone. The public methods change this state under FLock and wake the thread where its
 * deadline may have moved. A song must be open before it can be played, stopped or sought.
 */
#include "devices/MidiOutputPlayer.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "devices/MidiOutputPort.h"
#include "midi/MidiFile.h"
#include "control/MciError.h"
#include "control/SongFile.h"
#include "schedule/SongTimes.h"

TMidiOutputPlayer::TMidiOutputPlayer(TMidiOutputPort& Port)
    : FPort(Port), FLead(Port.Lead()), FThread(&TMidiOutputPlayer::SendLoop, this) {
    // Realtime scheduling where the user may have it (as JACK's threads have): a busy machine
    // then does not wake the thread late. Elsewhere the lead covers a late wake.
    sched_param Priority{};
    // The lowest realtime priority already goes ahead of ordinary threads. The result of the
    // request is ignored: when it is refused, the thread keeps its normal scheduling.
    Priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(FThread.native_handle(), SCHED_FIFO, &Priority);
}

TMidiOutputPlayer::~TMidiOutputPlayer() {
    {
        // FQuit is set under the lock so that the thread cannot miss it between its check and its
        // wait. The lock is released before the join, because the thread needs it to leave its
        // wait.
        std::lock_guard<std::mutex> Lock(FLock);
        FQuit = true;
        if (FPlaying) SilenceLocked();
        FPlaying = false;
    }
    FWake.notify_all();
    FThread.join();
}

// At 200 per cent, an event 1,000,000 us past FAnchorUs falls 1,000,000 * 100 / 200 = 500,000 us
// after FAnchor. Song times before the anchor give earlier moments.
TMidiOutputPlayer::TClock::time_point TMidiOutputPlayer::TimeOf(int64_t Us) const {
    return FAnchor + std::chrono::microseconds((Us - FAnchorUs) * 100 / FSpeed);
}

// The inverse of TimeOf: 500 ms after the anchor at 200 per cent is 1,000,000 us further into the
// song.
int64_t TMidiOutputPlayer::SongUsAt(TClock::time_point When) const {
    const auto Elapsed = std::chrono::duration_cast<std::chrono::microseconds>(When - FAnchor);
    return FAnchorUs + Elapsed.count() * FSpeed / 100;
}

void TMidiOutputPlayer::SendLoop() {
    std::unique_lock<std::mutex> Lock(FLock);
    while (!FQuit) {
        if (!FPlaying) {
            // Nothing is due while stopped, so there is no deadline. A spurious wake only goes
            // round the loop and waits again.
            FWake.wait(Lock);
            continue;
        }
        const TClock::time_point Now = TClock::now();
        const auto& Events = FSchedule.Events;
        // An event exactly at the loop's end is already outside the loop. Running out of events
        // counts too, since the end may lie after the last one.
        const auto LoopDue = [&] {
            return FLoopArmed && (FNext >= Events.size() || Events[FNext].Sample >= FLoop->EndSample);
        };
        while (FNext < Events.size() && TimeOf(Events[FNext].Sample) - FLead <= Now) {
            if (LoopDue()) break;
            const TScheduledEvent& E = Events[FNext];
            if (!FFilter || FFilter->Passes(FNext, uint8_t(E.Status), uint8_t(E.Data2)))
                FPort.Send(TimeOf(E.Sample), E.Status, E.Data1, E.Data2);
            // A filtered event is passed over as well, so FNext stays the index that the filter
            // and the schedule share.
            ++FNext;
        }
        if (LoopDue() && TimeOf(FLoop->EndSample) - FLead <= Now) {
            // The loop's end: the seam goes out at its time, and the song goes on from the
            // loop's start at that same moment.
            const TClock::time_point At = TimeOf(FLoop->EndSample);
            for (const TScheduledEvent& E : FLoop->Seam) FPort.Send(At, E.Status, E.Data1, E.Data2);
            // Anchoring at the planned moment and not at Now keeps a late wake from adding up over
            // many rounds. While At is still ahead, PositionLocked reports the loop's start.
            FAnchor = At;
            FAnchorUs = FLoop->StartSample;
            FNext = FLoop->StartNext;
            ++FLoopJumps;
            continue;
        }
        const TClock::time_point End = TimeOf(FSchedule.EndSample);
        // Unlike the events, the end is not taken a lead early: the messages sent ahead must get
        // their time to sound.
        if (FNext >= Events.size() && Now >= End) {
            // The end: the position stays there; release what still sounds.
            FPlaying = false;
            FStoppedAt = FLength;
            SilenceLocked(false);
            continue;
        }
        TClock::time_point Wake = FNext < Events.size() ? TimeOf(Events[FNext].Sample) - FLead : End;
        if (FLoopArmed) Wake = std::min(Wake, TimeOf(FLoop->EndSample) - FLead);
        // The wait gives up the lock, so public methods can run meanwhile; their notify makes the
        // loop work out a new deadline.
        FWake.wait_until(Lock, Wake);
    }
}

void TMidiOutputPlayer::SendNow(const TScheduledEvent& E) {
    FPort.Send(TClock::now(), E.Status, E.Data1, E.Data2);
}

void TMidiOutputPlayer::SilenceLocked(bool DropSentAhead) {
    // At the song's end everything sent was due: its last note-offs still go out.
    if (DropSentAhead) FPort.Flush();
    for (uint8_t Channel = 0; Channel < 16; ++Channel) {
        SendNow({0, uint8_t(0xB0 | Channel), 123, 0});  // all notes off
        SendNow({0, uint8_t(0xB0 | Channel), 121, 0});  // reset all controllers
    }
}

// Sets the position for both states: FStoppedAt counts while stopped, the anchor while playing.
// FNext is left to the caller. A start at or past the loop's end leaves the loop disarmed, and the
// song plays through to its own end.
void TMidiOutputPlayer::StartAt(int32_t Ms) {
    // The song starts a lead from now, so that its first events too are sent ahead.
    FStoppedAt = Ms;
    FAnchor = TClock::now() + FLead;
    FAnchorUs = int64_t(Ms) * 1000;
    FLoopArmed = FLoop && FAnchorUs < FLoop->EndSample;
}

int32_t TMidiOutputPlayer::PositionLocked() const {
    if (!FPlaying) return FStoppedAt;
    // Before the anchor (the lead after Play) the song stands where it starts.
    const int64_t Us = std::max(SongUsAt(TClock::now()), FAnchorUs);
    return int32_t(std::min<int64_t>(Us / 1000, FLength));
}

TMidiOutputPlayer::TClock::time_point TMidiOutputPlayer::Origin() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return TimeOf(0);
}

void TMidiOutputPlayer::SetSpeed(int32_t Percent) {
    {
        std::lock_guard<std::mutex> Lock(FLock);
        const TClock::time_point Now = TClock::now();
        // From now on at the new speed; within the lead after Play, from the anchor on.
        if (FPlaying && Now > FAnchor) {
            // Moving the anchor to the present keeps the position continuous. Ten seconds after an
            // anchor at song time 0, a change from 100 to 50 per cent would otherwise throw the
            // position back from 10 s to 5 s.
            FAnchorUs = SongUsAt(Now);
            FAnchor = Now;
        }
        // The lower bound also keeps TimeOf from dividing by zero.
        FSpeed = std::clamp(Percent, 1, 1000);
    }
    FWake.notify_all();
}

int32_t TMidiOutputPlayer::Speed() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return FSpeed;
}

void TMidiOutputPlayer::SetLoop(std::optional<TLoopSpan> Loop) {
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FLoop.reset();
        if (Loop && FOpen)
            FLoop = PlanLoopOf(FSchedule, int64_t(std::clamp(Loop->StartMs, 0, FLength)) * 1000,
                               int64_t(std::clamp(Loop->EndMs, 0, FLength)) * 1000);
        const int64_t Now = FPlaying ? std::max(SongUsAt(TClock::now()), FAnchorUs)
                                     : int64_t(FStoppedAt) * 1000;
        // An end marked where the song is now: what was sent ahead of it is passed already.
        FLoopArmed = FLoop && Now < FLoop->EndSample + 250000;
    }
    FWake.notify_all();
}

std::optional<TLoopSpan> TMidiOutputPlayer::Loop() const {
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FLoop) return std::nullopt;
    return TLoopSpan{int32_t(FLoop->StartSample / 1000), int32_t(FLoop->EndSample / 1000)};
}

uint32_t TMidiOutputPlayer::LoopJumps() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return FLoopJumps;
}

void TMidiOutputPlayer::Open(const std::string& FileName) {
    TMidiFile File;
    LoadSong(File, FileName);
    OpenLoaded(FileName, File);
}

void TMidiOutputPlayer::OpenLoaded(const std::string& FileName, const TMidiFile& File) {
    {
        // The old song is closed first, so if the new one is refused below, the player is left
        // closed. The schedule is then built without the lock, and the lock is taken again just to
        // install it.
        std::lock_guard<std::mutex> Lock(FLock);
        if (FPlaying) SilenceLocked();
        FPlaying = false;
        FOpen = false;
        FSchedule = {};
        FLength = 0;
        FNext = 0;
        FStoppedAt = 0;
        FLoop.reset();
        FLoopArmed = false;
        FLoopJumps = 0;
    }
    RequireTimeDivision(FileName, File);
    TEventSchedule Schedule = BuildEventSchedule(File, kMicrosecondsPerSecond);
    std::lock_guard<std::mutex> Lock(FLock);
    FLength = LengthMs(Schedule);
    FSchedule = std::move(Schedule);
    FOpen = true;
}

// Takes FLock itself, and the mutex is not recursive: call it before locking, never with the lock
// held.
void TMidiOutputPlayer::RequireOpen() const {
    std::lock_guard<std::mutex> Lock(FLock);
    RequireDeviceOpen(FOpen);
}

void TMidiOutputPlayer::Play() {
    RequireOpen();
    {
        std::lock_guard<std::mutex> Lock(FLock);
        // Starting again would anchor the running song at the old FStoppedAt and throw it back.
        if (FPlaying) return;
        StartAt(FStoppedAt);
        FPlaying = true;
    }
    FWake.notify_all();
}

void TMidiOutputPlayer::Stop() {
    RequireOpen();
    {
        std::lock_guard<std::mutex> Lock(FLock);
        // Must come before FPlaying is cleared, as PositionLocked would then return the previous
        // stop position.
        FStoppedAt = PositionLocked();
        FPlaying = false;
        SilenceLocked();
    }
    FWake.notify_all();
}

int32_t TMidiOutputPlayer::Position() {
    std::lock_guard<std::mutex> Lock(FLock);
    return FOpen ? PositionLocked() : 0;
}

void TMidiOutputPlayer::SetPosition(int32_t Ms) {
    RequireOpen();
    {
        std::lock_guard<std::mutex> Lock(FLock);
        const TSeekTarget To = SeekTarget(FSchedule, Ms);
        Ms = To.Ms;
        FNext = To.Next;
        const auto& Events = FSchedule.Events;
        // Silence comes before the restored state, because its controller reset would wipe out
        // what was just restored. FPlaying is untouched, so a playing song goes on from the
        // target.
        SilenceLocked();
        for (const TScheduledEvent& E : RestoreMessages(ChannelStateBefore(Events, FNext)))
            SendNow(E);
        StartAt(Ms);
    }
    FWake.notify_all();
}

void TMidiOutputPlayer::Rewind() {
    SetPosition(0);
}

int32_t TMidiOutputPlayer::Length() {
    RequireOpen();
    std::lock_guard<std::mutex> Lock(FLock);
    return FLength;
}

bool TMidiOutputPlayer::IsOpen() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return FOpen;
}

void TMidiOutputPlayer::SetLaneFilter(std::shared_ptr<const TLaneFilter> Filter) {
    std::lock_guard<std::mutex> Lock(FLock);
    FFilter = std::move(Filter);
    // While stopped, the new filter is just kept for the next events sent.
    if (!FFilter || !FPlaying) return;
    for (int C = 0; C < 16; ++C)
        if (FFilter->Release[size_t(C)]) SendNow({0, uint8_t(0xB0 | C), 123, 0});  // all notes off
}
