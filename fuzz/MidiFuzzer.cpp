// Feeds arbitrary bytes through the whole path a song takes before it is heard: the reader,
// the note table, and (when built in) the sequencer's event schedule.

#include <cstddef>
#include <cstdint>
#include <exception>

#include "midi/MidiError.h"
#include "midi/MidiFile.h"
#include "timeline/NoteTable.h"
#include "timeline/SongState.h"

#ifdef RUVO_FUZZ_SCHEDULE
#include "schedule/EventSchedule.h"

// The sequencer's schedule: the merged events and the channel state at a few seek targets.
static void RuvoFuzzSchedule(const TMidiFile& MidiFile) {
    if (!MidiFile.Division().GivesTime()) return;
    const TEventSchedule Schedule = BuildEventSchedule(MidiFile, 44100);
    const size_t N = Schedule.Events.size();
    for (size_t End : {size_t(0), N / 2, N}) (void)ChannelStateBefore(Schedule.Events, End);
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMidiFile MidiFile;
    try {
        MidiFile.LoadFromMemory(Data, Size);
    } catch (const EMidiFileError&) {
        return 0;
    }
    TSongState Song;
    try {
        BuildNoteTable(MidiFile, SongEndTick(MidiFile), Song, [](int32_t) {});
        // Everything after the build indexes the table up to LastNote.
        if (Song.LastNote >= 0 && size_t(Song.LastNote) >= Song.NoteTable.size()) __builtin_trap();
    } catch (const ENoteTableError&) {
    }
#ifdef RUVO_FUZZ_SCHEDULE
    RuvoFuzzSchedule(MidiFile);
#endif
    return 0;
}
