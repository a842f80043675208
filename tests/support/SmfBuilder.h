/*
 * Turns a list of musical events into the big-endian, length-prefixed chunks of a MIDI file,
 * entirely in memory until Write. Each Track collects events in call order and returns itself, so
 * calls chain; File then puts a header before the tracks and wraps each one in its own chunk.
 * Values are not range-checked: they are cut to their field, so callers must pass ones that fit.
 */
#pragma once

// Builds the bytes of Standard MIDI Files for tests, benchmarks and generators.

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace smf {

using Bytes = std::vector<uint8_t>;

// Seven bits per byte, highest group first, with the top bit set on all but the last. The loop
// collects groups from the low end, so they are written in reverse: 480 gives 0x60, then 0x83, and
// goes out as 83 60. Five bytes hold any 32-bit value.
inline void PutVlq(Bytes& Out, uint32_t V) {
    uint8_t Buf[5];
    int N = 0;
    Buf[N++] = V & 0x7F;
    while (V >>= 7) Buf[N++] = 0x80 | (V & 0x7F);
    while (N) Out.push_back(Buf[--N]);
}

inline void PutBe32(Bytes& Out, uint32_t V) {
    for (int S = 24; S >= 0; S -= 8) Out.push_back(uint8_t(V >> S));
}

// The body of one track chunk. Times are deltas in ticks before each event.
class Track {
public:
    // Adds no delta time, so call Delta first when the bytes start an event.
    Track& Raw(std::initializer_list<uint8_t> B) {
        Body.insert(Body.end(), B);
        return *this;
    }
    Track& Delta(uint32_t D) {
        PutVlq(Body, D);
        return *this;
    }
    // Ch counts from 0 to 15; a higher bit would change the kind of event.
    Track& NoteOn(uint32_t D, int Ch, int Key, int Vel) {
        Delta(D);
        return Raw({uint8_t(0x90 | Ch), uint8_t(Key), uint8_t(Vel)});
    }
    Track& NoteOff(uint32_t D, int Ch, int Key, int Vel = 64) {
        Delta(D);
        return Raw({uint8_t(0x80 | Ch), uint8_t(Key), uint8_t(Vel)});
    }
    Track& Program(uint32_t D, int Ch, int Prog) {
        Delta(D);
        return Raw({uint8_t(0xC0 | Ch), uint8_t(Prog)});
    }
    Track& Control(uint32_t D, int Ch, int Ctl, int Val) {
        Delta(D);
        return Raw({uint8_t(0xB0 | Ch), uint8_t(Ctl), uint8_t(Val)});
    }
    Track& Meta(uint32_t D, int Type, const std::string& Data) {
        Delta(D);
        Body.push_back(0xFF);
        Body.push_back(uint8_t(Type));
        PutVlq(Body, uint32_t(Data.size()));
        Body.insert(Body.end(), Data.begin(), Data.end());
        return *this;
    }
    // Set tempo in microseconds per quarter note.
    Track& Tempo(uint32_t D, uint32_t UsPerQuarter) {
        // 500000 is 0x07A120 and becomes 07 A1 20. The braces build the string from single chars,
        // so zero bytes count towards its length.
        return Meta(D, 0x51, std::string{char(UsPerQuarter >> 16), char(UsPerQuarter >> 8),
                                         char(UsPerQuarter)});
    }
    // Must come last; File does not add it.
    Track& EndOfTrack(uint32_t D = 0) { return Meta(D, 0x2F, ""); }

    Bytes Body;
};

inline Bytes Chunk(const char Id[4], const Bytes& Body) {
    Bytes Out(Id, Id + 4);
    PutBe32(Out, uint32_t(Body.size()));
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}

inline Bytes Header(int Format, int Tracks, int Division) {
    return Chunk("MThd", {0, uint8_t(Format), uint8_t(Tracks >> 8), uint8_t(Tracks),
                          uint8_t(Division >> 8), uint8_t(Division)});
}

// A whole file: header plus one MTrk chunk per track.
inline Bytes File(int Format, int Division, const std::vector<Track>& Tracks) {
    Bytes Out = Header(Format, int(Tracks.size()), Division);
    for (const Track& T : Tracks) {
        Bytes C = Chunk("MTrk", T.Body);
        Out.insert(Out.end(), C.begin(), C.end());
    }
    return Out;
}

inline void Write(const std::string& Path, const Bytes& B) {
    std::ofstream F(Path, std::ios::binary | std::ios::trunc);
    F.write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
    if (!F) throw std::runtime_error("cannot write " + Path);
}

}  // namespace smf
