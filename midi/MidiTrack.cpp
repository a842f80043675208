#include "midi/MidiTrack.h"

#include <utility>

TMidiTrack::TMidiTrack() {
    LatestNoteOn.fill(-1);
}

PMidiEvent TMidiTrack::EventAt(int32_t Index) const {
    if (Index < 0 || Index >= EventCount()) return nullptr;
    return Events[size_t(Index)].get();
}

void TMidiTrack::AddEvent(std::unique_ptr<TMidiEvent> Event) {
    TMidiEvent& E = *Event;
    if (E.Status == 0xFF) {
        if (E.Data1 == 3) TrackName = E.Text;
        if (E.Data1 == 4) InstrumentName = E.Text;
    }
    // Tick sums wrap at 32 bits like the file's own arithmetic; unsigned keeps that defined.
    TickTotal = int32_t(uint32_t(TickTotal) + uint32_t(E.DeltaTicks));
    E.AbsoluteTicks = TickTotal;
    E.NoteLength = 0;
    const int32_t Index = EventCount();
    Events.push_back(std::move(Event));

    const bool IsNoteOn = (E.Status & 0xF0) == 0x90;
    const bool EndsNote = (E.Status & 0xF0) == 0x80 || (IsNoteOn && E.Data2 == 0);
    // Note-on and note-off of a channel share the slot of the note-on status.
    int32_t& Latest = LatestNoteOn[size_t(E.Status & 0x0F) * 256 + E.Data1];
    if (EndsNote && Latest >= 0) {
        // The latest earlier event with the note-on status and key wins, whatever its velocity
        // or length: exactly what a walk back through the track would meet first.
        TMidiEvent& On = *Events[size_t(Latest)];
        On.NoteLength = int32_t(uint32_t(TickTotal) - uint32_t(On.AbsoluteTicks));
        E.NoteLength = -1;
    }
    if (IsNoteOn) Latest = Index;
}
