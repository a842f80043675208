#include "timeline/SongLanes.h"

#include <algorithm>
#include <array>

#include "midi/MidiFile.h"
#include "timeline/GeneralMidi.h"
#include "timeline/LaneSwitches.h"
#include "timeline/TextEncoding.h"

namespace {

constexpr int kDrumChannel = 9;  // channel 10

// What the events of one lane say: its channels and the first program each channel gets.
struct TLaneEvents {
    std::array<bool, 16> Channels{};
    int FirstProgram = -1;
    bool DrumsOnly() const {
        for (int C = 0; C < 16; ++C)
            if (Channels[size_t(C)] && C != kDrumChannel) return false;
        return Channels[kDrumChannel];
    }
};

void Describe(TLaneInfo& Info, const TLaneEvents& E) {
    for (int C = 0; C < 16; ++C)
        if (E.Channels[size_t(C)]) Info.Channels.push_back(C + 1);
    if (E.DrumsOnly())
        Info.Instrument = "Drums";
    else
        // Without a program change a channel plays the first program.
        Info.Instrument = GeneralMidiProgramName(std::max(E.FirstProgram, 0));
}

bool IsNoteOn(const TMidiEvent& E) {
    return (E.Status & 0xF0) == 0x90 && E.Data2 > 0;
}

}  // namespace

std::vector<TLaneInfo> SongLanes(const TMidiFile& File, const TNoteTable& Table, int32_t LastNote) {
    // Lanes are tracks, or channels + 1: one slot each, counted without a search per note
    // (a map took 29 ms over the 870,000 notes of million.mid, the
    // slots 12 with the walk over its events).
    const bool ByChannel = File.NumberOfTracks() == 1;
    const size_t Slots = ByChannel ? 17 : size_t(std::max(File.NumberOfTracks(), 0));
    std::vector<int32_t> Notes(Slots, 0);
    const int32_t Last = std::min<int64_t>(LastNote, int64_t(Table.size()) - 1);
    for (int32_t I = 0; I <= Last; ++I) {
        const int32_t Lane = Table[size_t(I)].Lane;
        if (Lane >= 0 && size_t(Lane) < Slots) ++Notes[size_t(Lane)];
    }

    std::vector<TLaneEvents> Events(Slots);
    for (int32_t R = 0; R < File.NumberOfTracks(); ++R) {
        const TMidiTrack& T = *File.TrackAt(R);
        std::array<int, 16> Program;
        Program.fill(-1);
        for (int32_t I = 0; I < T.EventCount(); ++I) {
            const TMidiEvent& E = *T.EventAt(I);
            const int Channel = E.Status & 0x0F;
            if ((E.Status & 0xF0) == 0xC0 && Program[size_t(Channel)] < 0)
                Program[size_t(Channel)] = E.Data1 & 0x7F;
            if (!IsNoteOn(E)) continue;
            TLaneEvents& L = Events[size_t(ByChannel ? Channel + 1 : R)];
            L.Channels[size_t(Channel)] = true;
            // The program the lane's first note on this channel plays with.
            if (L.FirstProgram < 0) L.FirstProgram = Program[size_t(Channel)];
        }
    }

    std::vector<TLaneInfo> Lanes;
    for (size_t Lane = 0; Lane < Slots; ++Lane) {
        if (Notes[Lane] == 0) continue;
        TLaneInfo Info;
        Info.Lane = int32_t(Lane);
        Info.Notes = Notes[Lane];
        Info.Name = ByChannel ? "Channel " + std::to_string(Lane)
                              : TextAsUtf8(File.TrackAt(int32_t(Lane))->TrackName);
        Describe(Info, Events[Lane]);
        Lanes.push_back(std::move(Info));
    }
    return Lanes;
}

std::array<bool, 16> ChannelsToRelease(const std::vector<TLaneInfo>& Lanes,
                                       const TLaneSwitches& Before, const TLaneSwitches& After) {
    std::array<bool, 16> Silenced{}, Sounding{};
    for (const TLaneInfo& L : Lanes) {
        const bool Now = After.Audible(L.Lane);
        for (const int C : L.Channels) {
            if (C < 1 || C > 16) continue;
            if (Now) Sounding[size_t(C - 1)] = true;
            if (!Now && Before.Audible(L.Lane)) Silenced[size_t(C - 1)] = true;
        }
    }
    std::array<bool, 16> Release{};
    for (size_t C = 0; C < 16; ++C) Release[C] = Silenced[C] && !Sounding[C];
    return Release;
}
