#include "midi/MidiTrack.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "midi/BulkMemory.h"
#include "midi/EventReader.h"
#include "midi/Tempo.h"

TMidiTrack::TMidiTrack() = default;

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

void TMidiTrack::ReadBody(const uint8_t* Body, size_t Length, int32_t& Bpm) {
    // Every event takes at least one byte. A large body gets address space for that many
    // events, of which only the pages filled cost memory, is read once, and gives back the
    // rest. A small one (or one the system refuses the space) has its events counted first,
    // to fill a block of exactly their size: the count was a third of a large song's read.
    FreeBulk();
    size_t Capacity = Length;
    constexpr size_t kReserveAtMost = size_t(1) << 30;
    void* Space = Capacity <= kReserveAtMost / sizeof(TMidiEvent)
                      ? ::ReserveBulk(Capacity * sizeof(TMidiEvent))
                      : nullptr;
    if (Space) {
        Bulk = static_cast<TMidiEvent*>(Space);
        BulkBytes = Capacity * sizeof(TMidiEvent);
    } else {
        Capacity = 0;
        for (TEventReader In(Body, Length); In.AtEvent() && In.Skip();) ++Capacity;
        ReserveBulk(Capacity);
    }
    // A cut or malformed event is dropped and ends the track; earlier events stay.
    TRawEvent R{};
    // One table per reading thread, reused from track to track.
    thread_local TLatestNoteOn Latest;
    Latest.fill(-1);
    TEventReader In(Body, Length);
    for (size_t I = 0; I < Capacity && In.AtEvent() && In.Next(R); ++I) {
        TMidiEvent& E = *new (Bulk + I) TMidiEvent{.Status = R.Status,
                                                   .Data1 = R.Data1,
                                                   .Data2 = R.Data2,
                                                   .Text = {},
                                                   .DeltaTicks = int32_t(R.Delta),
                                                   .AbsoluteTicks = 0,
                                                   .NoteLength = 0};
        uint32_t Tempo = 0;
        if (R.Status == 0xFF) {
            // Should this fail to allocate, the uncounted event owns nothing to free.
            if (R.TextLength > 0) KeepText(E.Text, R.Text, R.TextLength);
            if (R.Data1 == 0x51) Tempo = TempoValue(R.Text, R.TextLength);
        }
        Settle(E, int32_t(I), Latest);
        BulkCount = Count = int32_t(I + 1);
        // A direct store of the truncated tempo; a short or zero tempo changes nothing.
        if (Tempo != 0) Bpm = int32_t(60000000u / Tempo);
    }
    if (Space) BulkBytes = ShrinkBulk(Bulk, BulkBytes, size_t(BulkCount) * sizeof(TMidiEvent));
}

void TMidiTrack::KeepText(TEventText& Text, const uint8_t* Bytes, uint32_t Size) {
    // Whole words keep every block 4-aligned, as the text requires.
    const size_t Need = (TEventText::BlockBytes(Size) + 3) & ~size_t(3);
    if (Need > TextRoom) {
        // Doubling keeps a track with one name small and one with many texts at few blocks.
        const size_t Room = std::max(Need, size_t(256) << std::min<size_t>(TextStore.size(), 8));
        TextStore.push_back(std::make_unique_for_overwrite<uint32_t[]>(Room / 4));
        TextFree = reinterpret_cast<uint8_t*>(TextStore.back().get());
        TextRoom = Room;
    }
    std::memcpy(TEventText::StartBlock(TextFree, Size), Bytes, Size);
    Text.Borrow(TextFree);
    TextFree += Need;
    TextRoom -= Need;
}

void TMidiTrack::AddEvent(std::unique_ptr<TMidiEvent> Event) {
    if (!LatestNoteOn) {
        auto Table = std::make_unique<TLatestNoteOn>();
        Table->fill(-1);
        for (int32_t I = 0; I < Count; ++I) {
            const TMidiEvent& On = *EventAt(I);
            if ((On.Status & 0xF0) == 0x90) (*Table)[size_t(On.Status & 0x0F) * 256 + On.Data1] = I;
        }
        LatestNoteOn = std::move(Table);
    }
    TMidiEvent& E = *Event;
    Added.push_back(std::move(Event));
    ++Count;
    Settle(E, Count - 1, *LatestNoteOn);
}

// Sets the event's place in time and pairs a note end with its note-on. Index is the event's
// own index; every earlier event is already in place.
inline void TMidiTrack::Settle(TMidiEvent& E, int32_t Index, TLatestNoteOn& LatestNoteOn) {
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
        TMidiEvent& On = Latest < BulkCount ? Bulk[Latest] : *Added[size_t(Latest - BulkCount)];
        On.NoteLength = int32_t(uint32_t(TickTotal) - uint32_t(On.AbsoluteTicks));
        E.NoteLength = -1;
    }
    if (IsNoteOn) Latest = Index;
}
