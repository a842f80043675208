#include "midi/MidiTrack.h"

#include <utility>

#include "midi/BulkMemory.h"

TMidiTrack::TMidiTrack() {
    LatestNoteOn.fill(-1);
}

TMidiTrack::~TMidiTrack() {
    FreeBulk();
}

void TMidiTrack::FreeBulk() {
    for (int32_t I = 0; I < BulkCount; ++I) Bulk[I].~TMidiEvent();
    ::FreeBulk(Bulk, BulkBytes);
    Bulk = nullptr;
    BulkCount = 0;
    BulkBytes = 0;
}

PMidiEvent TMidiTrack::AddedAt(int32_t Index) const {
    if (Index < BulkCount || Index >= Count) return nullptr;
    return Added[size_t(Index - BulkCount)].get();
}

void TMidiTrack::ReserveBulk(size_t Capacity) {
    if (Capacity > size_t(INT32_MAX)) throw std::bad_alloc();
    FreeBulk();
    BulkBytes = Capacity * sizeof(TMidiEvent);
    Bulk = static_cast<TMidiEvent*>(AllocateBulk(BulkBytes));
}

void TMidiTrack::AddEvent(std::unique_ptr<TMidiEvent> Event) {
    TMidiEvent& E = *Event;
    Added.push_back(std::move(Event));
    ++Count;
    Settle(E, Count - 1);
}

void TMidiTrack::Settle(TMidiEvent& E, int32_t Index) {
    if (E.Status == 0xFF) {
        if (E.Data1 == 3) TrackName = E.Text;
        if (E.Data1 == 4) InstrumentName = E.Text;
    }
    // Tick sums wrap at 32 bits like the file's own arithmetic; unsigned keeps that defined.
    TickTotal = int32_t(uint32_t(TickTotal) + uint32_t(E.DeltaTicks));
    E.AbsoluteTicks = TickTotal;
    E.NoteLength = 0;

    const bool IsNoteOn = (E.Status & 0xF0) == 0x90;
    const bool EndsNote = (E.Status & 0xF0) == 0x80 || (IsNoteOn && E.Data2 == 0);
    // Note-on and note-off of a channel share the slot of the note-on status.
    int32_t& Latest = LatestNoteOn[size_t(E.Status & 0x0F) * 256 + E.Data1];
    if (EndsNote && Latest >= 0) {
        // The latest earlier event with the note-on status and key wins, whatever its velocity
        // or length: exactly what a walk back through the track would meet first.
        TMidiEvent& On = *EventAt(Latest);
        On.NoteLength = int32_t(uint32_t(TickTotal) - uint32_t(On.AbsoluteTicks));
        E.NoteLength = -1;
    }
    if (IsNoteOn) Latest = Index;
}
