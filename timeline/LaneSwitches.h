#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The Mute and Solo boxes of the song's lanes: with any lane soloed only soloed lanes sound,
// otherwise every lane that is not muted. A new song starts with every lane on.
class TLaneSwitches {
public:
    void SetMute(int32_t Lane, bool On) { Set(FMute, Lane, On); }
    void SetSolo(int32_t Lane, bool On) { Set(FSolo, Lane, On); }
    bool Muted(int32_t Lane) const { return Get(FMute, Lane); }
    bool Soloed(int32_t Lane) const { return Get(FSolo, Lane); }
    bool Audible(int32_t Lane) const { return AnySolo() ? Get(FSolo, Lane) : !Get(FMute, Lane); }
    // Every lane sounds.
    bool AllOn() const { return !AnySolo() && !Any(FMute); }
    void Clear() { FMute.clear(), FSolo.clear(); }

private:
    static void Set(std::vector<bool>& V, int32_t Lane, bool On) {
        if (Lane < 0) return;
        if (size_t(Lane) >= V.size()) V.resize(size_t(Lane) + 1);
        V[size_t(Lane)] = On;
    }
    static bool Get(const std::vector<bool>& V, int32_t Lane) {
        return Lane >= 0 && size_t(Lane) < V.size() && V[size_t(Lane)];
    }
    static bool Any(const std::vector<bool>& V) {
        for (const bool B : V)
            if (B) return true;
        return false;
    }
    bool AnySolo() const { return Any(FSolo); }

    std::vector<bool> FMute, FSolo;
};

// What a sequencer needs to keep a lane silent: the lane of each event of its schedule, in
// schedule order, and which lanes sound. Only note-ons are held back, so that every note still
// ends and the lane's programs and controllers stay current for when it sounds again. Immutable
// once made: a change makes a new one, handed to the player under its lock.
struct TLaneFilter {
    std::shared_ptr<const std::vector<uint16_t>> EventLanes;
    TLaneSwitches Switches;
    // Channels (0-15) whose sounding notes end at once (all notes off) when the filter comes
    // in: those of lanes just silenced that no sounding lane plays on.
    std::array<bool, 16> Release{};

    bool Passes(size_t Index, uint8_t Status, uint8_t Velocity) const {
        if ((Status & 0xF0) != 0x90 || Velocity == 0) return true;
        if (!EventLanes || Index >= EventLanes->size()) return true;
        return Switches.Audible((*EventLanes)[Index]);
    }
};
