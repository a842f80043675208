/*
 * Holds back live messages, in order, while their channel waits for a preset to be pinned. A
 * message MayPass refuses goes to Queue; the pinning side reads Front, calls MarkPinned if it
 * pinned a preset, then Sent. Counts by channel let other channels pass meanwhile.
 */
#include "synth/LivePresetGate.h"

#include <algorithm>

bool IsProgramChange(const TScheduledEvent& E) {
    return (E.Status & 0xF0) == 0xC0;
}

size_t TLivePresetGate::Index(TPreset P) {
    // Banks above the drum bank cannot be selected by bank select in the synthesizer's GS
    // mode; an index past the sets reads as never pinned.
    if (P.first < 0 || P.first > kDrumBank || P.second < 0 || P.second > 127) return SIZE_MAX;
    // Bank 8, program 5 gives 1029; bank 128, program 127 gives 16511, the last bit of the sets.
    return size_t(P.first) * 128 + size_t(P.second);
}

bool TLivePresetGate::MayPass(const TScheduledEvent& E, TPreset Selects) const {
    if (FWaitingOnChannel[E.Status & 0x0F] > 0) return false;
    return !IsProgramChange(E) || Pinned(Selects);
}

void TLivePresetGate::Queue(const TScheduledEvent& E) {
    FWaiting.push_back(E);
    ++FWaitingOnChannel[E.Status & 0x0F];
}

void TLivePresetGate::Sent() {
    // Counted down first, as the channel is read from the message about to be removed.
    --FWaitingOnChannel[FWaiting.front().Status & 0x0F];
    FWaiting.pop_front();
}

bool TLivePresetGate::Pinned(TPreset Selects) const {
    const size_t I = Index(Selects);
    return I != SIZE_MAX && FSelectable.test(I);
}

void TLivePresetGate::MarkPinned(TPreset Selects, const std::vector<TPreset>& Kept) {
    // Set even when Kept is empty, so that a preset the SoundFont lacks does not make later
    // program changes wait again.
    if (const size_t I = Index(Selects); I != SIZE_MAX) FSelectable.set(I);
    for (const TPreset& P : Kept)
        if (const size_t I = Index(P); I != SIZE_MAX) FHeld.set(I);
}

bool TLivePresetGate::Holds(TPreset P) const {
    const size_t I = Index(P);
    return I != SIZE_MAX && FHeld.test(I);
}

void TLivePresetGate::ForgetPins() {
    FSelectable.reset();
    FHeld.reset();
}

TPreset SelectedPreset(const TScheduledEvent& ProgramChange, int Bank) {
    const int Channel = ProgramChange.Status & 0x0F;
    return {Channel == kDrumChannel ? kDrumBank : Bank, ProgramChange.Data1 & 0x7F};
}

std::vector<TPreset> PresetFallbacks(TPreset Wanted) {
    std::vector<TPreset> Choices{Wanted};
    if (Wanted.first == kDrumBank) {
        Choices.push_back({kDrumBank, 0});
    } else {
        Choices.push_back({0, Wanted.second});
        Choices.push_back({0, 0});
    }
    // Duplicates are neighbours here, as std::unique needs: {0, 5} gives {0, 5}, {0, 5}, {0, 0},
    // of which two stay.
    Choices.erase(std::unique(Choices.begin(), Choices.end()), Choices.end());
    return Choices;
}
