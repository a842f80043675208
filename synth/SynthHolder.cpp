#include "synth/SynthHolder.h"

#include <fluidsynth.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "synth/SoundFontLoader.h"

TSynthHolder::~TSynthHolder() {
    FCurrent.reset();
    if (FFirstSettings) delete_fluid_settings(FFirstSettings);
}

bool TSynthHolder::Create(int32_t SampleRate) {
    FFirstSettings = NewSynthSettings(SampleRate);
    fluid_synth_t* Synth = FFirstSettings ? new_fluid_synth(FFirstSettings) : nullptr;
    if (!Synth) return false;
    std::lock_guard<std::mutex> Lock(FLock);
    // The first settings stay with the holder: the sound device may have been opened on them.
    FCurrent = TSynthRef(Synth, delete_fluid_synth);
    FInUse = Synth;
    return true;
}

TSynthHolder::TCurrent TSynthHolder::Current() const {
    std::lock_guard<std::mutex> Lock(FLock);
    return {FCurrent, FGeneration};
}

std::vector<TPreset> TSynthHolder::Pin(const std::vector<TPreset>& Wanted) {
    const TCurrent Target = Current();
    std::vector<TPreset> Pinned = PinInto(Target.Synth.get(), Wanted);
    std::vector<TPreset> Released;
    std::lock_guard<std::mutex> Lock(FLock);
    // A swap meanwhile brought its own pins; nothing of the retired synthesizer is ours.
    if (Target.Generation != FGeneration) return Released;
    std::set_difference(FPinned.begin(), FPinned.end(), Pinned.begin(), Pinned.end(),
                        std::back_inserter(Released));
    FPinned = std::move(Pinned);
    return Released;
}

void TSynthHolder::Unpin(const std::vector<TPreset>& Presets) {
    UnpinFrom(Current().Synth.get(), Presets);
}

TSynthRef TSynthHolder::Swap(fluid_synth_t* Synth, fluid_settings_t* Settings,
                             std::vector<TPreset> Pinned) {
    TSynthRef Next(Synth, [Settings](fluid_synth_t* S) {
        delete_fluid_synth(S);
        delete_fluid_settings(Settings);
    });
    std::lock_guard<std::mutex> Lock(FLock);
    std::swap(FCurrent, Next);
    ++FGeneration;
    FPinned = std::move(Pinned);
    FInUse = Synth;
    return Next;
}

void TSynthHolder::AllSoundsOff() {
    if (fluid_synth_t* Synth = FInUse) fluid_synth_all_sounds_off(Synth, -1);
}

int32_t TSynthHolder::SoundingVoices() const {
    // Outside the lock: FluidSynth's own lock may be held by a preset load.
    const TSynthRef Synth = Current().Synth;
    return Synth ? fluid_synth_get_active_voice_count(Synth.get()) : 0;
}
