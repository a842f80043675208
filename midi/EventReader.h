#pragma once

#include <cstddef>
#include <cstdint>

// One event as it stands in a track body; Text points into the body (meta events only).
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
        if (S >= 0x80 && S <= 0xEF) {
            // Program change and channel pressure (0xC0-0xDF) have one data byte, the rest two.
            const bool Two = (S & 0xE0) != 0xC0;
            if (e - p < 1 + Two) return false;
            D1 = p[0];
            if (Two) D2 = p[1];
            p += 1 + Two;
        } else if (S == 0xFF) {
            if (p == e) return false;
            D1 = *p++;
            uint32_t N;
            if (!Vlq(p, e, N) || N > size_t(e - p)) return false;
            if constexpr (Keep) {
                E->Text = p;
                E->TextLength = N;
            }
            p += N;
        } else if (S == 0xF0 || S == 0xF7) {
            // System exclusive: skipped by its length, the event keeps no data.
            uint32_t N;
            if (!Vlq(p, e, N) || N > size_t(e - p)) return false;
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
        uint32_t V = 0;
        uint8_t B;
        do {
            if (p == e) return false;
            B = *p++;
            V = (V << 7) | (B & 0x7F);
        } while (B >= 0x80);
        Value = V;
        return true;
    }

    const uint8_t* P;
    const uint8_t* End;
    uint8_t RunningStatus = 0;
};
