#include "synth/LiveInput.h"

#include <fluidsynth.h>

#include <optional>
#include <utility>

#include "synth/SoundFontLoader.h"
#include "synth/SynthOutput.h"

namespace {

// The preset a live program change selects on its channel now.
TPreset LiveSelection(fluid_synth_t* Synth, const TScheduledEvent& ProgramChange) {
    int Font = 0, Bank = 0, Program = 0;
    fluid_synth_get_program(Synth, ProgramChange.Status & 0x0F, &Font, &Bank, &Program);
    return SelectedPreset(ProgramChange, Bank);
}

}  // namespace

TLiveInput::TLiveInput(TSynthHolder& Holder, const std::atomic<bool>& Cancel, TLiveSynthCalls Calls)
    : FHolder(Holder), FCancel(Cancel), FCalls(std::move(Calls)) {}

TLiveInput::~TLiveInput() {
    Stop();
}

void TLiveInput::Enable() {
    std::lock_guard<std::mutex> Lock(FLock);
    FEnabled = true;
}

void TLiveInput::Stop() {
    {
        std::lock_guard<std::mutex> Lock(FLock);
        FStop = true;
    }
    FWaiting.notify_all();
    if (FLoader.joinable()) FLoader.join();
}

bool TLiveInput::LoaderStarted() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return FLoader.joinable();
}

TSynthRef TLiveInput::SyncLocked() {
    TSynthHolder::TCurrent Now = FHolder.Current();
    if (Now.Generation != FGeneration) {
        // Another synthesizer took over: nothing is pinned in it for live input yet.
        FGate.ForgetPins();
        FGeneration = Now.Generation;
    }
    return std::move(Now.Synth);
}

void TLiveInput::SendLocked(fluid_synth_t* Synth, const TScheduledEvent& E) const {
    if (FCalls.Send)
        FCalls.Send(Synth, E);
    else
        SendToSynth(Synth, E);
}

void TLiveInput::PlayLive(const TScheduledEvent& E) {
    // Without the song's lock: FluidSynth's own lock orders it with the rendering, and a MIDI
    // thread must not wait for a whole block to be rendered.
    TSynthRef Synth;
    std::lock_guard<std::mutex> Lock(FLock);
    if (!FEnabled || FStop) return;
    Synth = SyncLocked();
    if (FGate.MayPass(E, IsProgramChange(E) ? LiveSelection(Synth.get(), E) : TPreset{})) {
        SendLocked(Synth.get(), E);
        return;
    }
    FGate.Queue(E);
    // The loader starts with the first preset live input waits for: players without live
    // input (the offline render, video export) never start it.
    if (!FLoader.joinable()) FLoader = std::thread(&TLiveInput::LoaderLoop, this);
    FWaiting.notify_one();
}

void TLiveInput::KeepHeld(std::vector<TPreset>& Released) {
    std::lock_guard<std::mutex> Lock(FLock);
    SyncLocked();
    std::erase_if(Released, [this](TPreset P) { return FGate.Holds(P); });
}

void TLiveInput::LoaderLoop() {
    // A pin cut short by the shutdown loads nothing more.
    TLoadCancelScope Scope(FCancel);
    for (;;) {
        // The synthesizer loaded into: ours until the pin is done, even if swapped out
        // meanwhile; then freed here if it was.
        TSynthRef Synth;
        uint64_t Generation = 0;
        std::optional<TPreset> Wanted;
        {
            std::unique_lock<std::mutex> Lock(FLock);
            FWaiting.wait(Lock, [this] { return FStop || !FGate.Empty(); });
            if (FStop) return;
            Synth = SyncLocked();
            Generation = FGeneration;
            // The messages before it on its channel have been sent: the channel's bank is
            // the one the program change meets.
            const TScheduledEvent& E = FGate.Front();
            if (IsProgramChange(E)) Wanted = LiveSelection(Synth.get(), E);
            if (Wanted && FGate.Pinned(*Wanted)) Wanted.reset();
        }
        // The disk read, with no lock of ours held.
        std::vector<TPreset> Kept;
        if (Wanted) {
            for (const TPreset& P : PresetFallbacks(*Wanted)) {
                Kept = FCalls.Pin(Synth.get(), {P});
                if (!Kept.empty()) break;
            }
        }
        std::lock_guard<std::mutex> Lock(FLock);
        if (FStop) return;
        // Swapped meanwhile: the message stays first and is pinned into the new synthesizer.
        SyncLocked();
        if (FGeneration != Generation) continue;
        if (Wanted) FGate.MarkPinned(*Wanted, Kept);
        SendLocked(Synth.get(), FGate.Front());
        FGate.Sent();
    }
}
