#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One event as it stands in a track body; Text points into the body (meta and system
// exclusive events only).
struct TRawEvent {
    uint32_t Delta;
    uint8_t Status;
    uint8_t Data1;
    uint8_t Data2;
    uint32_t TextLength;
    const uint8_t* Text;
};

// Reads the events of one track chunk body and can never step outside it. Positions are kept
// in locals while an event is read, so that byte stores do not force them back to memory.
class TEventReader {
public:
    TEventReader(const uint8_t* Body, size_t Length) : P(Body), End(Body + Length) {}

    // An event starts only where at least two bytes are left; a last lone byte is ignored.
    bool AtEvent() const { return End - P >= 2; }

    // Reads one event into E; false when its bytes run past the body (the position is then
    // left unspecified: the track ends there).
    bool Next(TRawEvent& E) { return Step<true>(&E); }
    // Passes over one event exactly as Next reads it.
    bool Skip() { return Step<false>(nullptr); }

private:
    // What follows a status byte: channel messages have one data byte (program change and
    // channel pressure, 0xC0-0xDF) or two; meta events and system exclusive carry a length;
    // the other system statuses, and no status at all, have nothing.
    static constexpr uint8_t kMeta = 3, kSysEx = 4;
    static constexpr std::array<uint8_t, 256> kFollows = [] {
        std::array<uint8_t, 256> T{};
        for (int S = 0x80; S <= 0xEF; ++S) T[size_t(S)] = (S & 0xE0) == 0xC0 ? 1 : 2;
        T[0xFF] = kMeta;
        T[0xF0] = T[0xF7] = kSysEx;
        return T;
    }();

    // Both ways of reading share these steps, so that a count by Skip matches a read by Next.
    template <bool Keep>
    bool Step(TRawEvent* E) {
        const uint8_t* p = P;
        const uint8_t* const e = End;
        uint32_t Delta;
        if (!Vlq(p, e, Delta)) return false;
        uint8_t S = RunningStatus;
        if (p != e && *p >= 0x80) S = *p++;  // otherwise the running status applies
        RunningStatus = S;
        uint8_t D1 = 0, D2 = 0;
        const uint8_t Follows = kFollows[S];
        if (Follows <= 2) {
            if (size_t(e - p) < Follows) return false;
            if constexpr (Keep) {
                if (Follows >= 1) D1 = p[0];
                if (Follows == 2) D2 = p[1];
            }
            p += Follows;
        } else {
            if (Follows == kMeta) {
                if (p == e) return false;
                D1 = *p++;
            }
            // System exclusive is skipped by its length: the event keeps no data.
            uint32_t N;
            if (!Vlq(p, e, N) || N > size_t(e - p)) return false;
            if constexpr (Keep) {
                E->Text = p;
                E->TextLength = N;
            }
            p += N;
        }
        if constexpr (Keep) {
            E->Delta = Delta;
            E->Status = S;
            E->Data1 = D1;
            E->Data2 = D2;
        }
        P = p;
        return true;
    }

    // Any number of bytes; the value keeps the low 32 bits.
    static bool Vlq(const uint8_t*& p, const uint8_t* e, uint32_t& Value) {
        if (p == e) return false;
        uint32_t V = *p++;
        if (V >= 0x80) {  // most deltas and lengths take one byte
            V &= 0x7F;
            uint8_t B;
            do {
                if (p == e) return false;
                B = *p++;
                V = (V << 7) | (B & 0x7F);
            } while (B >= 0x80);
        }
        Value = V;
        return true;
    }

    const uint8_t* P;
    const uint8_t* End;
    uint8_t RunningStatus = 0;
};
