#include "synth/PresetPins.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <bitset>

const std::vector<TPreset>& ResetPresets() {
    static const std::vector<TPreset> Presets{{0, 0}, {kDrumBank, 0}};
    return Presets;
}

std::vector<TPreset> WantedPresets(std::span<const TScheduledEvent> Events) {
    // Every bank a channel's bank select can set, with every program its program changes can
    // set, and the synthesizer's own choices at reset and when a preset is missing: drums
    // take bank 128 on channel 10, the others fall back to bank 0 and then to program 0.
    std::array<std::bitset<129>, 16> Banks, Programs;
    for (int Channel = 0; Channel < 16; ++Channel) {
        Banks[size_t(Channel)].set(Channel == kDrumChannel ? kDrumBank : 0);
        Programs[size_t(Channel)].set(0);
    }
    for (const TScheduledEvent& E : Events) {
        const size_t Channel = E.Status & 0x0F;
        if ((E.Status & 0xF0) == 0xC0) Programs[Channel].set(E.Data1 & 0x7F);
        if ((E.Status & 0xF0) == 0xB0 && E.Data1 == 0 && Channel != kDrumChannel)
            Banks[Channel].set(E.Data2 & 0x7F);
    }
    std::vector<TPreset> Wanted;
    for (size_t Channel = 0; Channel < 16; ++Channel) {
        for (int Bank = 0; Bank <= kDrumBank; ++Bank) {
            if (!Banks[Channel].test(size_t(Bank))) continue;
            for (int Program = 0; Program < 128; ++Program)
                if (Programs[Channel].test(size_t(Program))) Wanted.push_back({Bank, Program});
        }
    }
    std::sort(Wanted.begin(), Wanted.end());
    Wanted.erase(std::unique(Wanted.begin(), Wanted.end()), Wanted.end());
    return Wanted;
}

std::vector<TPreset> PinInto(fluid_synth_t* Synth, const std::vector<TPreset>& Wanted) {
    fluid_sfont_t* Font = fluid_synth_get_sfont(Synth, 0);
    std::vector<TPreset> Pinned;
    if (!Font) return Pinned;
    for (const TPreset& P : Wanted)
        if (fluid_synth_pin_preset(Synth, fluid_sfont_get_id(Font), P.first, P.second) == FLUID_OK)
            Pinned.push_back(P);
    return Pinned;
}

void UnpinFrom(fluid_synth_t* Synth, const std::vector<TPreset>& Presets) {
    fluid_sfont_t* Font = fluid_synth_get_sfont(Synth, 0);
    if (!Font) return;
    for (const TPreset& P : Presets)
        fluid_synth_unpin_preset(Synth, fluid_sfont_get_id(Font), P.first, P.second);
}
