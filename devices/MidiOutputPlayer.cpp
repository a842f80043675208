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

TMidiOutputPlayer::TMidiOutputPlayer(TMidiOutputPort& Port)
    : FPort(Port), FLead(Port.Lead()), FThread(&TMidiOutputPlayer::Loop, this) {
    // Realtime scheduling where the user may have it (as JACK's threads have): a busy machine
    // then does not wake the thread late. Elsewhere the lead covers a late wake.
    sched_param Priority{};
    Priority.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(FThread.native_handle(), SCHED_FIFO, &Priority);
}

TMidiOutputPlayer::~TMidiOutputPlayer() {
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FQuit = true;
        if (FPlaying) SilenceLocked();
        FPlaying = false;
    }
    FWake.notify_all();
    FThread.join();
}

TMidiOutputPlayer::TClock::time_point TMidiOutputPlayer::TimeOf(int64_t Us) const {
    return FOrigin + std::chrono::microseconds(Us);
}

void TMidiOutputPlayer::Loop() {
    std::unique_lock<std::mutex> Lock(FLock);
    while (!FQuit) {
        if (!FPlaying) {
            FWake.wait(Lock);
            continue;
        }
        const TClock::time_point Now = TClock::now();
        const auto& Events = FSchedule.Events;
        while (FNext < Events.size() && TimeOf(Events[FNext].Sample) - FLead <= Now) {
            const TScheduledEvent& E = Events[FNext];
            if (!FFilter || FFilter->Passes(FNext, uint8_t(E.Status), uint8_t(E.Data2)))
                FPort.Send(TimeOf(E.Sample), E.Status, E.Data1, E.Data2);
            ++FNext;
        }
        const TClock::time_point End = TimeOf(FSchedule.EndSample);
        if (FNext >= Events.size() && Now >= End) {
            // The end: the position stays there; release what still sounds.
            FPlaying = false;
            FStoppedAt = FLength;
            SilenceLocked(false);
            continue;
        }
        FWake.wait_until(Lock, FNext < Events.size() ? TimeOf(Events[FNext].Sample) - FLead : End);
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

void TMidiOutputPlayer::StartAt(int32_t Ms) {
    // The song starts a lead from now, so that its first events too are sent ahead.
    FStoppedAt = Ms;
    FOrigin = TClock::now() + FLead - std::chrono::milliseconds(Ms);
}

int32_t TMidiOutputPlayer::PositionLocked() const {
    if (!FPlaying) return FStoppedAt;
    const auto Played =
        std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - FOrigin);
    return int32_t(std::clamp<int64_t>(Played.count(), FStoppedAt, FLength));
}

TMidiOutputPlayer::TClock::time_point TMidiOutputPlayer::Origin() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return FOrigin;
}

void TMidiOutputPlayer::Open(const std::string& FileName) {
    TMidiFile File;
    LoadSong(File, FileName);
    OpenLoaded(FileName, File);
}

void TMidiOutputPlayer::OpenLoaded(const std::string& FileName, const TMidiFile& File) {
    {
        std::lock_guard<std::mutex> Lock(FLock);
        if (FPlaying) SilenceLocked();
        FPlaying = false;
        FOpen = false;
        FSchedule = {};
        FLength = 0;
        FNext = 0;
        FStoppedAt = 0;
    }
    if (!File.Division().GivesTime())
        throw EMCIDeviceError("Cannot play \"" + SongName(FileName) +
                              "\": the file gives no time division");
    TEventSchedule Schedule = BuildEventSchedule(File, kMicrosecondsPerSecond);
    std::lock_guard<std::mutex> Lock(FLock);
    FLength = int32_t(std::min<long double>(INT32_MAX, std::nearbyint(Schedule.EndMs)));
    FSchedule = std::move(Schedule);
    FOpen = true;
}

void TMidiOutputPlayer::RequireOpen() const {
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FOpen) throw EMCIDeviceError("No MCI device open");
}

void TMidiOutputPlayer::Play() {
    RequireOpen();
    {
        std::lock_guard<std::mutex> Lock(FLock);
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
        Ms = std::clamp(Ms, 0, FLength);
        const auto& Events = FSchedule.Events;
        // Events at the target itself are played from there on.
        FNext = size_t(
            std::lower_bound(Events.begin(), Events.end(), int64_t(Ms) * 1000,
                             [](const TScheduledEvent& E, int64_t T) { return E.Sample < T; }) -
            Events.begin());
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
    if (!FFilter || !FPlaying) return;
    for (int C = 0; C < 16; ++C)
        if (FFilter->Release[size_t(C)]) SendNow({0, uint8_t(0xB0 | C), 123, 0});  // all notes off
}
