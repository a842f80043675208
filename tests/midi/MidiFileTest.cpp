/*
 * Checks the MIDI reader against file images built byte by byte in memory. The main table runs
 * each image twice, once from memory and once through a file on disk, and compares the error text,
 * the number of open descriptors and the fields left behind, also after a failed load. Separate
 * tests cover time divisions, note pairing against a plain backward walk, ownership of event text,
 * tempo rounding and the errors of opening a file. The files written share one temporary folder,
 * and several checks rely on Linux features such as /proc and fork.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "midi/MidiError.h"
#include "midi/MidiFile.h"
#include "tests/support/SmfBuilder.h"

namespace fs = std::filesystem;
using smf::Bytes;

namespace {

// Joins the pieces as they are, with no length or padding added, so a case can append a cut chunk
// header or stray bytes to an otherwise whole image.
Bytes Cat(std::initializer_list<Bytes> Parts) {
    Bytes Out;
    for (const Bytes& P : Parts) Out.insert(Out.end(), P.begin(), P.end());
    return Out;
}
Bytes Trk(const Bytes& Body) {
    return smf::Chunk("MTrk", Body);
}
Bytes Hdr(int Format, int Tracks, int Division) {
    return smf::Header(Format, Tracks, Division);
}

// A private folder for the files the tests write, removed when the program ends.
struct TTempDir {
    // The process id keeps test programs that run at the same time out of each other's files.
    fs::path Path = fs::temp_directory_path() / ("ruvo-midi-test-" + std::to_string(getpid()));
    TTempDir() { fs::create_directories(Path); }
    ~TTempDir() {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the program.
        std::error_code Ignored;
        fs::remove_all(Path, Ignored);
    }
};

// The folder is made at the first call and removed when the static object is destroyed at normal
// exit. A process that leaves through _exit skips that removal.
fs::path TempDir() {
    static const TTempDir Dir;
    return Dir.Path;
}

// The iterator holds a descriptor of its own while it counts, so the result is one too high each
// time. Compare two results with each other; don't read one as an exact count.
int OpenFdCount() {
    int N = 0;
    for (auto It = fs::directory_iterator("/proc/self/fd"); It != fs::directory_iterator(); ++It)
        N++;
    return N;
}

// Turns only EMidiFileError into text. Another exception type passes through and fails the test,
// so a wrong error class can't go unnoticed.
std::string ErrorOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const EMidiFileError& E) {
        return E.what();
    }
    return "";
}

// One expected event, in the order the tables write it. Length is the number of ticks from a
// note's start to its end, -1 for the event that ended a note, and 0 for the rest, including a
// note that never ends.
struct Ev {
    int Status, Data1, Data2, Delta, Abs, Length;
    std::string Text = "";
};

void ExpectEvents(const TMidiTrack* T, const std::vector<Ev>& Want) {
    ASSERT_NE(T, nullptr);
    // The count must match before the loop, because Want is indexed by the track's own count. A
    // failed assertion leaves only this helper; the calling check carries on.
    ASSERT_EQ(T->EventCount(), int(Want.size()));
    for (int I = 0; I < T->EventCount(); I++) {
        SCOPED_TRACE("event " + std::to_string(I));
        const TMidiEvent& E = *T->EventAt(I);
        EXPECT_EQ(E.Status, Want[I].Status);
        EXPECT_EQ(E.Data1, Want[I].Data1);
        // Data2 means something only for messages that carry it.
        if ((E.Status & 0xE0) != 0xC0 && E.Status < 0xF0 && E.Status >= 0x80) {
            // Masking with 0xE0 turns both 0xC0 and 0xD0 into 0xC0, so the two message kinds with
            // a single data byte are left out here, as are status 0 and the system messages.
            EXPECT_EQ(E.Data2, Want[I].Data2);
        }
        EXPECT_EQ(E.DeltaTicks, Want[I].Delta);
        EXPECT_EQ(E.AbsoluteTicks, Want[I].Abs);
        EXPECT_EQ(E.NoteLength, Want[I].Length);
        EXPECT_EQ(E.Text, Want[I].Text);
    }
}

// One file image, what it must give, and optionally a file loaded before it (to show which
// values a load leaves alone).
struct ReadCase {
    const char* Name;
    // Left empty, no earlier load takes place and the case starts from a new component.
    Bytes Before;
    Bytes File;
    const char* Error;  // nullptr: the load succeeds
    // Runs after failed loads too, so it can pin down which tracks and header values remain.
    std::function<void(const TMidiFile&)> Check;
};

// Used as the earlier file because its format, division and track count all differ from those of a
// new component, so a value left over from it would show. It must stand above kReadCases, which
// copies it: globals of one source file are initialised in order of definition.
const Bytes kFormat1Div480 = Cat({Hdr(1, 2, 480), Trk({}), Trk({})});

// RIFF lengths are little-endian, unlike the big-endian lengths of the MIDI chunks inside.
Bytes Le32(size_t V) {
    return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
}
// A RIFF MIDI (.rmi) image: an INFO list of odd length (so padded) before the "data" chunk,
// whose declared length is DataLength (the body's own when 0).
Bytes Riff(const Bytes& Body, size_t DataLength = 0, const char* DataId = "data") {
    // The list declares 5 bytes but occupies 6, as the padding byte is not counted. A reader that
    // stepped on by 5 would look for the "data" chunk one byte too early.
    const Bytes List = Cat({{'L', 'I', 'S', 'T'}, Le32(5), {'I', 'N', 'F', 'O', 'x', 0}});
    const Bytes Data =
        Cat({Bytes(DataId, DataId + 4), Le32(DataLength ? DataLength : Body.size()), Body});
    // The outer length counts the 4 bytes of "RMID" and both chunks as they really are. A false
    // DataLength therefore affects only the inner chunk's length.
    return Cat({{'R', 'I', 'F', 'F'}, Le32(4 + List.size() + Data.size()), {'R', 'M', 'I', 'D'},
                List, Data});
}
const Bytes kTwoTracks = Cat({Hdr(1, 2, 96), Trk({0, 0xFF, 3, 1, 'A'}), Trk({0, 0xC0, 1})});

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
const std::vector<ReadCase> kReadCases = {
    {"HeaderOnly", {}, Hdr(1, 2, 96), nullptr,
     [](const TMidiFile& F) {
         // The header announces 2 tracks, yet a load that reaches its end replaces that number
         // with the count of track chunks found, here none.
         EXPECT_EQ(F.NumberOfTracks(), 0);
         EXPECT_EQ(F.FileFormat(), TFileFormat::multi_synch);
         EXPECT_EQ(F.TicksPerQuarter(), 96);
     }},
    {"EmptyFile", {}, {}, nullptr, [](const TMidiFile& F) { EXPECT_EQ(F.NumberOfTracks(), 0); }},
    {"TrackCountComesFromChunks", {}, Cat({Hdr(1, 3, 96), Trk({}), Trk({})}), nullptr,
     [](const TMidiFile& F) { EXPECT_EQ(F.NumberOfTracks(), 2); }},
    {"OtherChunksSkipped", {},
     Cat({Hdr(1, 2, 96), Trk({0, 0xFF, 3, 1, 'A'}), smf::Chunk("XFIH", {1, 2, 3}),
          smf::Chunk("mtrk", {0, 0xFF, 3, 1, 'X'}), Trk({0, 0xFF, 3, 1, 'B'})}),
     nullptr,
     [](const TMidiFile& F) {
         // Chunk ids are compared with case, so "mtrk" is skipped like the unknown "XFIH" and its
         // name X appears nowhere.
         ASSERT_EQ(F.NumberOfTracks(), 2);
         EXPECT_EQ(F.TrackAt(0)->TrackName, "A");
         EXPECT_EQ(F.TrackAt(1)->TrackName, "B");
     }},
    {"FormatHighByteIgnored", {}, smf::Chunk("MThd", {1, 1, 0, 1, 0, 96}), nullptr,
     [](const TMidiFile& F) { EXPECT_EQ(F.FileFormat(), TFileFormat::multi_synch); }},
    // Every load starts from the values of a new component, whatever the file before set.
    {"UnknownFormatKeepsTheNewComponentsFormat", Hdr(2, 1, 96), Hdr(3, 1, 96), nullptr,
     [](const TMidiFile& F) { EXPECT_EQ(F.FileFormat(), TFileFormat::single); }},
    {"UnknownFormatKeepsAnEarlierHeaderOfTheSameFile", {}, Cat({Hdr(2, 1, 96), Hdr(3, 1, 96)}),
     nullptr, [](const TMidiFile& F) { EXPECT_EQ(F.FileFormat(), TFileFormat::multi_asynch); }},
    {"NoTempoLeavesBpmOfANewComponent", Trk({0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20}),
     Cat({Hdr(0, 1, 96), Trk({0, 0xC0, 1})}), nullptr,
     [](const TMidiFile& F) { EXPECT_EQ(F.Bpm(), 0); }},
    // After a good song, a file without a header must not borrow its division.
    {"TrackWithoutHeaderHasNoDivision", kFormat1Div480, Trk({0, 0xC0, 1}), nullptr,
     [](const TMidiFile& F) {
         EXPECT_EQ(F.TicksPerQuarter(), 0);
         EXPECT_EQ(F.FileFormat(), TFileFormat::single);
         EXPECT_EQ(F.NumberOfTracks(), 1);
     }},
    {"TimeCodeDivisionCountsAsTicks", {}, smf::Chunk("MThd", {0, 0, 0, 1, 0xE7, 0x28}), nullptr,
     [](const TMidiFile& F) {
         // The word is kept unsigned as read, 0xE728 = 59176. Only TTimeDivision tells a time code
         // from ticks per quarter.
         EXPECT_EQ(F.TicksPerQuarter(), 231 * 256 + 40);
         EXPECT_EQ(F.FileFormat(), TFileFormat::single);
     }},
    {"SecondHeaderSetsAgainExtraBytesIgnored", {},
     Cat({Hdr(0, 1, 96), smf::Chunk("MThd", {0, 2, 0, 1, 1, 0, 9, 9})}), nullptr,
     [](const TMidiFile& F) {
         // The second header's bytes 0, 2 give the format and 1, 0 the division 1 * 256 + 0; the
         // two 9s lie past the fields.
         EXPECT_EQ(F.FileFormat(), TFileFormat::multi_asynch);
         EXPECT_EQ(F.TicksPerQuarter(), 256);
     }},
    {"HeaderOfOneByteChangesNothing", kFormat1Div480, smf::Chunk("MThd", {0}), nullptr,
     [](const TMidiFile& F) {
         EXPECT_EQ(F.FileFormat(), TFileFormat::single);
         EXPECT_EQ(F.TicksPerQuarter(), 0);
     }},
    // Five bytes: format and track count are whole, the division is not. The cut chunk header
    // after it stops the load before NumberOfTracks is replaced, so the header's count shows.
    {"HeaderOfFiveBytesSetsWholeFieldsOnly", kFormat1Div480,
     Cat({smf::Chunk("MThd", {0, 2, 0, 7, 1}), {'M', 'T'}}), "Read beyond end of file",
     [](const TMidiFile& F) {
         EXPECT_EQ(F.FileFormat(), TFileFormat::multi_asynch);
         EXPECT_EQ(F.NumberOfTracks(), 7);
         EXPECT_EQ(F.TicksPerQuarter(), 0);
     }},
    {"HeaderOfThreeBytesLeavesTrackCount", kFormat1Div480,
     Cat({smf::Chunk("MThd", {0, 1, 0}), {'M', 'T'}}), "Read beyond end of file",
     [](const TMidiFile& F) {
         EXPECT_EQ(F.FileFormat(), TFileFormat::multi_synch);
         // The third byte is only half of the track count, so it is not used. The 2 of the earlier
         // file must not show either.
         EXPECT_EQ(F.NumberOfTracks(), 0);
         EXPECT_EQ(F.TicksPerQuarter(), 0);
     }},
    {"RiffMidiGivesTheFileInside", {}, Riff(kTwoTracks), nullptr,
     [](const TMidiFile& F) {
         ASSERT_EQ(F.NumberOfTracks(), 2);
         EXPECT_EQ(F.FileFormat(), TFileFormat::multi_synch);
         EXPECT_EQ(F.TicksPerQuarter(), 96);
         EXPECT_EQ(F.TrackAt(0)->TrackName, "A");
         EXPECT_EQ(F.TrackAt(1)->EventCount(), 1);
     }},
    {"RiffWithoutDataChunk", {}, Riff(kTwoTracks, 0, "DATA"), "The RIFF file holds no MIDI data",
     [](const TMidiFile& F) { EXPECT_EQ(F.NumberOfTracks(), 0); }},
    {"RiffDataLongerThanTheFile", {}, Riff(kTwoTracks, kTwoTracks.size() + 20),
     "Read beyond end of file", [](const TMidiFile& F) { EXPECT_EQ(F.TrackAt(1)->EventCount(), 1); }},
    {"RunningStatus", {}, Trk({0x00, 0x90, 0x3C, 0x40, 0x60, 0x3E, 0x40}), nullptr,
     [](const TMidiFile& F) {
         // After delta 0x60 comes 0x3E, which is below 0x80 and so no status byte. The 0x90 before
         // it stays in force and 0x3E is read as the key.
         ExpectEvents(F.TrackAt(0), {{0x90, 0x3C, 0x40, 0, 0, 0}, {0x90, 0x3E, 0x40, 0x60, 96, 0}});
     }},
    {"RunningStatusAfterMeta", {}, Trk({0, 0xFF, 3, 1, 'A', 5, 4, 1, 'B'}), nullptr,
     [](const TMidiFile& F) {
         // Running status holds for 0xFF as well: after delta 5 the byte 4 is taken as the next
         // meta type, followed by length 1 and "B".
         ExpectEvents(F.TrackAt(0), {{0xFF, 3, 0, 0, 0, 0, "A"}, {0xFF, 4, 0, 5, 5, 0, "B"}});
         EXPECT_EQ(F.TrackAt(0)->InstrumentName, "B");
     }},
    {"SystemStatusWithoutDataRunsOnLastByteIgnored", {}, Trk({0, 0xF8, 5, 0}), nullptr,
     [](const TMidiFile& F) {
         // 0xF8 takes no data. After delta 5 the byte 0 is no status, so 0xF8 repeats without
         // consuming it. That 0 is then the last byte, and a single byte can't start another
         // event.
         ExpectEvents(F.TrackAt(0), {{0xF8, 0, 0, 0, 0, 0}, {0xF8, 0, 0, 5, 5, 0}});
     }},
    {"StatusZeroBeforeFirstStatusByte", {}, Trk({0, 0, 0, 0x90, 0x3C, 0x40}), nullptr,
     [](const TMidiFile& F) {
         // Status 0 consumes nothing, so a byte looked at for one event serves as the delta of the
         // next. The first three zeros give two empty events and then the delta of the 0x90
         // message.
         ExpectEvents(F.TrackAt(0),
                      {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0x90, 0x3C, 0x40, 0, 0, 0}});
     }},
    {"ProgramChangeHasOneDataByte", {}, Trk({0, 0xC3, 5, 10, 0xD3, 0x40, 1, 0x33}), nullptr,
     [](const TMidiFile& F) {
         // The 1 after 0x40 is already the next delta. Reading two data bytes here would shift
         // everything that follows.
         ExpectEvents(F.TrackAt(0), {{0xC3, 5, 0, 0, 0, 0},
                                     {0xD3, 0x40, 0, 10, 10, 0},
                                     {0xD3, 0x33, 0, 1, 11, 0}});
     }},
    // The F7 inside the message is data, not a status byte.
    {"SysexSkippedByLength", {},
     Trk({5, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0, 0x90, 60, 100}), nullptr,
     [](const TMidiFile& F) {
         ExpectEvents(F.TrackAt(0), {{0xF0, 0, 0, 5, 5, 0}, {0x90, 60, 100, 0, 5, 0}});
     }},
    {"VelocityZeroNoteOnEndsNote", {}, Trk(smf::Track().NoteOn(0, 0, 60, 100).NoteOn(96, 0, 60, 0).Body),
     nullptr,
     [](const TMidiFile& F) {
         ExpectEvents(F.TrackAt(0), {{0x90, 60, 100, 0, 0, 96}, {0x90, 60, 0, 96, 96, -1}});
     }},
    {"NoteEndNeedsSameChannelAndKey", {},
     Trk(smf::Track().NoteOn(0, 1, 60, 100).NoteOff(10, 2, 60).NoteOff(10, 1, 61).NoteOff(10, 1, 60, 0)
         .Body),
     nullptr,
     [](const TMidiFile& F) {
         // The ends on channel 2 and on key 61 find no open note and keep length 0. The last one
         // matches both channel and key at tick 30, so the first event gets 30 - 0.
         ExpectEvents(F.TrackAt(0), {{0x91, 60, 100, 0, 0, 30},
                                     {0x82, 60, 64, 10, 10, 0},
                                     {0x81, 61, 64, 10, 20, 0},
                                     {0x81, 60, 0, 10, 30, -1}});
     }},
    {"OverlappingNotesLatestOnWins", {},
     Trk(smf::Track().NoteOn(0, 0, 60, 90).NoteOn(10, 0, 60, 80).NoteOff(10, 0, 60).NoteOff(10, 0, 60)
         .Body),
     nullptr,
     [](const TMidiFile& F) {
         // Each end goes back to the latest note-on of its key and does not use it up. The end at
         // tick 20 sets the second note to 10, then the one at tick 30 overwrites that with 30 -
         // 10 = 20. The first note is never reached and keeps 0.
         ExpectEvents(F.TrackAt(0), {{0x90, 60, 90, 0, 0, 0},
                                     {0x90, 60, 80, 10, 10, 20},
                                     {0x80, 60, 64, 10, 20, -1},
                                     {0x80, 60, 64, 10, 30, -1}});
     }},
    {"VelocityZeroEndIsMatchedAgain", {},
     Trk(smf::Track().NoteOn(0, 0, 60, 90).NoteOn(10, 0, 60, 0).NoteOff(15, 0, 60).Body), nullptr,
     [](const TMidiFile& F) {
         // A note-on of velocity 0 ends a note but still counts as a note-on for later ends. It
         // first gets -1 for ending the note at tick 0; then the note-off at tick 25 finds it and
         // replaces the -1 with 25 - 10 = 15.
         ExpectEvents(F.TrackAt(0), {{0x90, 60, 90, 0, 0, 10},
                                     {0x90, 60, 0, 10, 10, 15},
                                     {0x80, 60, 64, 15, 25, -1}});
     }},
    {"NotesPairOnlyWithinTheirTrack", {},
     Cat({Trk(smf::Track().NoteOn(0, 0, 60, 90).Body), Trk(smf::Track().NoteOff(5, 0, 60).Body)}),
     nullptr,
     [](const TMidiFile& F) {
         EXPECT_EQ(F.TrackAt(0)->EventAt(0)->NoteLength, 0);
         EXPECT_EQ(F.TrackAt(1)->EventAt(0)->NoteLength, 0);
     }},
    {"TempoSetsBpm", {}, Trk({0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20}), nullptr,
     [](const TMidiFile& F) { EXPECT_EQ(F.Bpm(), 120); }},
    {"TempoWithZeroByteKeepsWholeText", {}, Trk({0, 0xFF, 0x51, 3, 0x0A, 0x00, 0x05}), nullptr,
     [](const TMidiFile& F) {
         // The tempo is 0x0A0005 = 655365 microseconds per quarter, and 60000000 / 655365 = 91.55
         // is cut to 91. Text that stopped at the zero byte would lose the rest of the number.
         EXPECT_EQ(F.Bpm(), 91);
         EXPECT_EQ(F.TrackAt(0)->EventAt(0)->Text, std::string("\x0A\x00\x05", 3));
     }},
    {"LastTempoInChunkOrderWins", {},
     Cat({Trk(smf::Track().Tempo(0, 500000).Body), Trk(smf::Track().Tempo(0, 1000000).Body)}),
     nullptr, [](const TMidiFile& F) { EXPECT_EQ(F.Bpm(), 60); }},
    {"ShortOrZeroTempoChangesNothing", {},
     Trk(smf::Track()
             .Tempo(0, 500000)
             .Meta(0, 0x51, std::string("\x01\x02", 2))
             .Meta(0, 0x51, std::string(3, '\0'))
             .Body),
     nullptr,
     [](const TMidiFile& F) {
         // The two-byte tempo and the zero tempo stay in the track as events but leave the 120 of
         // the first one in force.
         EXPECT_EQ(F.Bpm(), 120);
         EXPECT_EQ(F.TrackAt(0)->EventCount(), 3);
     }},
    {"LatestNamesWin", {},
     Trk(smf::Track()
             .Meta(0, 3, "First")
             .Meta(0, 4, "Piano")
             .Meta(0, 3, std::string("Sec\0nd", 6))
             .Body),
     nullptr,
     [](const TMidiFile& F) {
         EXPECT_EQ(F.TrackAt(0)->TrackName, std::string("Sec\0nd", 6));
         EXPECT_EQ(F.TrackAt(0)->InstrumentName, "Piano");
     }},
    {"TracksOfZeroAndOneByteHaveNoEvents", {}, Cat({Trk({}), Trk({0x00})}), nullptr,
     [](const TMidiFile& F) {
         for (int I = 0; I < 2; I++) {
             const TMidiTrack* T = F.TrackAt(I);
             EXPECT_EQ(T->EventCount(), 0);
             // Asking for the last event of an empty track means index -1, which must give null
             // and not an error.
             EXPECT_EQ(T->EventAt(T->EventCount() - 1), nullptr);
             EXPECT_EQ(T->TickTotal, 0);
         }
     }},
    // Bits above 32 are lost, however long the quantity; the tick sums wrap at 32 bits.
    {"LongDeltasKeepLow32BitsAndWrap", {},
     Trk({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xF8,                   // -1
          0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0xF8,             // 1
          0x87, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 60, 1, 2, 0x80, 60, 0}),  // 0x7FFFFFFF, 2
     nullptr,
     [](const TMidiFile& F) {
         const int32_t Max = 0x7FFFFFFF;
         // The first delta is all one bits, so its low 32 bits are -1; adding 1 brings the sum
         // back to 0. Then 0x7FFFFFFF + 2 wraps to 0x80000001, yet the note length, taken with the
         // same wrap, is still 2.
         ExpectEvents(F.TrackAt(0), {{0xF8, 0, 0, -1, -1, 0},
                                     {0xF8, 0, 0, 1, 0, 0},
                                     {0x90, 60, 1, Max, Max, 2},
                                     {0x80, 60, 0, 2, int32_t(0x80000001u), -1}});
         EXPECT_EQ(F.TrackAt(0)->TickTotal, int32_t(0x80000001u));
     }},
    {"CutNoteEndsTrackKeepsEarlierEvents", {},
     Cat({Trk({0, 0x90, 60, 64, 10, 0x90, 62}), Trk({0, 0xFF, 3, 1, 'B'})}), nullptr,
     [](const TMidiFile& F) {
         ASSERT_EQ(F.NumberOfTracks(), 2);
         // The second note lacks its velocity, so it is dropped along with its delta of 10 and
         // TickTotal stays 0. The next track is still found, since the chunk's length and not its
         // events decides where it starts.
         ExpectEvents(F.TrackAt(0), {{0x90, 60, 64, 0, 0, 0}});
         EXPECT_EQ(F.TrackAt(0)->TickTotal, 0);
         EXPECT_EQ(F.TrackAt(1)->TrackName, "B");
     }},
    {"CutMetaTextDropsEvent", {}, Trk({0, 0xFF, 3, 1, 'A', 0, 0xFF, 3, 5, 'B', 'C'}), nullptr,
     [](const TMidiFile& F) {
         // The text claims 5 bytes and only 2 are left. The event is dropped before it can replace
         // the name A.
         EXPECT_EQ(F.TrackAt(0)->EventCount(), 1);
         EXPECT_EQ(F.TrackAt(0)->TrackName, "A");
     }},
    {"CutTempoChangesNothing", {}, Trk({0, 0xFF, 0x51, 3, 0x07, 0xA1}), nullptr,
     [](const TMidiFile& F) {
         EXPECT_EQ(F.Bpm(), 0);
         EXPECT_EQ(F.TrackAt(0)->EventCount(), 0);
     }},
    {"CutSysexDropsEvent", {}, Trk({0, 0xC0, 1, 0, 0xF0, 0x7F, 1, 2}), nullptr,
     [](const TMidiFile& F) { EXPECT_EQ(F.TrackAt(0)->EventCount(), 1); }},
    {"CutDeltaDropsEvent", {}, Trk({0, 0xC0, 1, 0x81, 0x80}), nullptr,
     [](const TMidiFile& F) { EXPECT_EQ(F.TrackAt(0)->EventCount(), 1); }},
    // Declares almost 4 GB: must fail without trying to allocate it.
    {"ChunkLongerThanFile", {},
     Cat({Hdr(1, 5, 96), Trk({0, 0xC0, 1}), {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xF0, 0, 0}}),
     "Read beyond end of file",
     [](const TMidiFile& F) {
         // After a failed load NumberOfTracks and the stored tracks can disagree. The count is
         // still the header's 5, while TrackAt goes by the one track that was read.
         EXPECT_EQ(F.NumberOfTracks(), 5);
         EXPECT_EQ(F.TrackAt(0)->EventCount(), 1);
         EXPECT_THROW(F.TrackAt(1), EListError);
     }},
    {"ChunkLongerByOneByte", {}, Cat({Hdr(1, 1, 96), {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xC0, 1}}),
     "Read beyond end of file", [](const TMidiFile&) {}},
    // No header in the failing file: the track count of a new component.
    {"StrayBytesAfterLastChunk", kFormat1Div480, Cat({Trk({0, 0xC0, 1}), {0, 0, 0, 0, 0, 0, 0}}),
     "Read beyond end of file",
     [](const TMidiFile& F) {
         // Seven bytes are one short of a chunk header, so the load fails before the count is
         // replaced, although the track before them is kept.
         EXPECT_EQ(F.NumberOfTracks(), 0);
         EXPECT_EQ(F.TrackAt(0)->EventCount(), 1);
         EXPECT_THROW(F.TrackAt(1), EListError);
     }},
};

// GoogleTest finds this through the namespace of the parameter type and uses it in its messages;
// otherwise it would print the raw bytes of the object.
void PrintTo(const ReadCase& C, std::ostream* Os) {
    *Os << C.Name;
}

enum class Via { Memory, File };
void PrintTo(Via How, std::ostream* Os) {
    *Os << (How == Via::Memory ? "memory" : "file");
}

class ReadTest : public testing::TestWithParam<std::tuple<ReadCase, Via>> {
protected:
    // Both ways let errors out to the caller. Each file load overwrites the same case.mid, which
    // works because the tests of one process run one after another.
    void Load(TMidiFile& F, const Bytes& B, Via How) {
        if (How == Via::Memory) return F.LoadFromMemory(B.data(), B.size());
        const fs::path P = TempDir() / "case.mid";
        smf::Write(P, B);
        F.SetFilename(P);
        F.LoadFile();
    }
};

TEST_P(ReadTest, GivesFieldsAndMessage) {
    const auto& [Case, How] = GetParam();
    TMidiFile F;
    // Not wrapped in ErrorOf: the earlier file has to load, and an exception from it fails the
    // test.
    if (!Case.Before.empty()) Load(F, Case.Before, How);
    // Counted after the earlier load, so that a difference can come only from the load under test,
    // whether it succeeds or throws.
    const int FdsBefore = OpenFdCount();
    EXPECT_EQ(ErrorOf([&] { Load(F, Case.File, How); }), Case.Error ? Case.Error : "");
    EXPECT_EQ(OpenFdCount(), FdsBefore) << "the file stays open";
    Case.Check(F);
}

INSTANTIATE_TEST_SUITE_P(Midi, ReadTest,
                         testing::Combine(testing::ValuesIn(kReadCases),
                                          testing::Values(Via::Memory, Via::File)),
                         [](const testing::TestParamInfo<ReadTest::ParamType>& Info) {
                             // Adds the way of loading to the case name, as in EmptyFile_Memory,
                             // because each case appears twice and test names must be unique.
                             return std::string(std::get<0>(Info.param).Name) +
                                    (std::get<1>(Info.param) == Via::Memory ? "_Memory" : "_File");
                         });

// The division word as the timing reads it: ticks per quarter, or frames per second (minus,
// in the high byte) times ticks per frame.
struct TDivisionCase {
    int32_t Word;
    const char* Text;
    bool GivesTime;
    // Written as an unrounded expression where the frame rate is not whole, as in the -29 row.
    long double TicksPerMinuteAt120;  // at 500000 us per quarter; 0 when no time
};

// 96 ticks at 120 quarters a minute make 11520. For 0xE728 the high byte 0xE7 is -25 and the low
// byte 0x28 is 40, so 60 * 25 * 40 = 60000. The code -29 means 30000/1001 frames a second, not 29.
// No ticks per frame, or a frame code outside -24, -25, -29 and -30, gives no time.
const TDivisionCase kDivisionCases[] = {
    {96, "96", true, 11520},
    {0, "0", false, 0},
    {0xE828, "-24x40", true, 60 * 24 * 40},
    {0xE728, "-25x40", true, 60 * 25 * 40},
    {0xE304, "-29x4", true, 60 * 30000.0L / 1001 * 4},
    {0xE250, "-30x80", true, 60 * 30 * 80},
    {0xE700, "-25x0", false, 0},
    {0xE628, "-26x40", false, 0},
    {0x8001, "-128x1", false, 0},
};

TEST(TimeDivision, TellsTicksPerQuarterFromTimeCode) {
    for (const TDivisionCase& C : kDivisionCases) {
        SCOPED_TRACE(C.Text);
        const TTimeDivision D(C.Word);
        EXPECT_EQ(D.Text(), C.Text);
        EXPECT_EQ(D.GivesTime(), C.GivesTime);
        if (C.GivesTime) {
            // An exact comparison without tolerance, so reordering the arithmetic in
            // TicksPerMinute could break a row through rounding alone.
            EXPECT_EQ(D.TicksPerMinute(500000), C.TicksPerMinuteAt120);
        }
    }
    // A tempo changes the ticks per minute of a quarter division only.
    EXPECT_EQ(TTimeDivision(96).TicksPerMinute(1000000), 5760);
    EXPECT_EQ(TTimeDivision(0xE728).TicksPerMinute(1000000), 60000);
}

// The pairing table must give what a walk back through the track gives, on any sequence,
// also for events added to a track after it was read.
TEST(NotePairing, MatchesBackwardWalkOnRandomTracks) {
    // The fixed seed makes every run use the same sequences, so a failing round can be repeated.
    // The remainders taken below don't depend on the library, as the standard distributions would.
    std::mt19937 Rng(7);
    for (int Round = 0; Round < 50; Round++) {
        smf::Track T, Head;
        for (int I = 0; I < 400; I++) {
            // Keeps the first 200 events for the second half of the round, where the rest are
            // added by hand.
            if (I == 200) Head = T;
            // Only 12 pairs of channel and key, so overlaps, repeated ends and ends without a note
            // come up often.
            const int Ch = Rng() % 3, Key = 60 + Rng() % 4, Delta = Rng() % 5;
            switch (Rng() % 4) {
                case 0:
                case 1:
                    // Velocity starts at 1, because 0 would make this an end, which has its own
                    // case below.
                    T.NoteOn(Delta, Ch, Key, 1 + Rng() % 127);
                    break;
                case 2:
                    T.NoteOn(Delta, Ch, Key, 0);
                    break;
                default:
                    T.NoteOff(Delta, Ch, Key, Rng() % 128);
                    break;
            }
        }
        TMidiFile F;
        const Bytes B = Trk(T.Body);
        F.LoadFromMemory(B.data(), B.size());
        const TMidiTrack& Got = *F.TrackAt(0);

        std::vector<TMidiEvent> Want;
        for (int I = 0; I < Got.EventCount(); I++) {
            TMidiEvent E = *Got.EventAt(I);
            // The copy carries the length set by the code under test; it is cleared so that the
            // expected value comes from this walk alone.
            E.NoteLength = 0;
            const bool Ends = (E.Status & 0xF0) == 0x80 || ((E.Status & 0xF0) == 0x90 && !E.Data2);
            for (int J = I - 1; Ends && J >= 0; J--) {
                // OR with 0x90 turns a note-off into the note-on of its channel, 0x82 into 0x92,
                // and leaves a note-on as it is. Velocity is not checked, so a note-on of velocity
                // 0 can be matched too.
                if (Want[J].Status == (E.Status | 0x90) && Want[J].Data1 == E.Data1) {
                    // Overwrites what an earlier end stored, even a -1, so the last end to match
                    // decides.
                    Want[J].NoteLength = E.AbsoluteTicks - Want[J].AbsoluteTicks;
                    E.NoteLength = -1;
                    break;
                }
            }
            Want.push_back(E);
        }
        for (int I = 0; I < Got.EventCount(); I++)
            ASSERT_EQ(Got.EventAt(I)->NoteLength, Want[I].NoteLength)
                << "round " << Round << " event " << I;

        TMidiFile Half;
        const Bytes HB = Trk(Head.Body);
        Half.LoadFromMemory(HB.data(), HB.size());
        TMidiTrack& Grown = *Half.TrackAt(0);
        for (int I = Grown.EventCount(); I < Got.EventCount(); I++) {
            const TMidiEvent& E = *Got.EventAt(I);
            // Only the raw fields are copied. AddEvent has to work out the absolute ticks and the
            // pairing itself, continuing from the state the load left behind.
            auto Copy = std::make_unique<TMidiEvent>();
            Copy->Status = E.Status;
            Copy->Data1 = E.Data1;
            Copy->Data2 = E.Data2;
            Copy->DeltaTicks = E.DeltaTicks;
            Grown.AddEvent(std::move(Copy));
        }
        ASSERT_EQ(Grown.EventCount(), Got.EventCount());
        // Starts at 0 and not at the first added event, because an added end can also change the
        // length of a note that was read from the file.
        for (int I = 0; I < Got.EventCount(); I++)
            ASSERT_EQ(Grown.EventAt(I)->NoteLength, Want[I].NoteLength)
                << "round " << Round << " added event " << I;
    }
}

// An event's text borrows its track's storage; a copy, or text assigned by a user, must own
// its bytes (ASan reports a copy that still points into a freed track).
TEST(EventText, CopiesAndAssignmentsOwnTheirBytes) {
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // at "Lead".
    const std::string Name("Lead\0Vox", 8);
    std::vector<TMidiEvent> Copies;
    {
        TMidiFile F;
        const Bytes B = Trk(smf::Track().Meta(0, 3, Name).Meta(0, 1, "").Body);
        F.LoadFromMemory(B.data(), B.size());
        EXPECT_EQ(F.TrackAt(0)->TrackName, Name);
        // Copies lives longer than F, so these two events are looked at only after the track that
        // lent them their bytes is gone.
        Copies.push_back(*F.TrackAt(0)->EventAt(0));
        Copies.push_back(*F.TrackAt(0)->EventAt(1));
        TMidiEvent& Read = *F.TrackAt(0)->EventAt(0);
        const TEventText& Same = Read.Text;
        Read.Text = Same;  // assigning a text its own bytes keeps them
        EXPECT_EQ(Read.Text, Name);
        // The new value points into the very bytes being replaced, so they have to be copied
        // before the old storage is let go. Position 5 is just past the zero byte.
        Read.Text = std::string_view(Read.Text).substr(5);
        EXPECT_EQ(Read.Text, "Vox");
    }
    EXPECT_EQ(Copies[0].Text, Name);
    EXPECT_EQ(std::string(Copies[0].Text), Name);
    EXPECT_EQ(Copies[0].Text.size(), 8u);
    EXPECT_EQ(Copies[0].Text[4], '\0');
    EXPECT_TRUE(Copies[1].Text.empty());
    EXPECT_EQ(Copies[1].Text, "");

    TMidiEvent Added;
    Added.Text = std::string("\x07\xA1\x20", 3);
    TMidiEvent Moved = std::move(Added);
    EXPECT_EQ(Moved.Text, std::string("\x07\xA1\x20", 3));
    // A moved-from text must be empty, not merely valid, so it can't go on showing bytes that now
    // belong to Moved.
    EXPECT_TRUE(Added.Text.empty());
}

TEST(MidiFile, NewComponentAndIndexErrors) {
    TMidiFile F;
    EXPECT_EQ(F.Filename(), "");
    EXPECT_EQ(F.NumberOfTracks(), 0);
    EXPECT_EQ(F.TicksPerQuarter(), 0);
    EXPECT_EQ(F.Bpm(), 0);
    EXPECT_EQ(F.FileFormat(), TFileFormat::single);
    const Bytes B = Cat({Hdr(1, 2, 96), Trk({}), Trk({})});
    F.LoadFromMemory(B.data(), B.size());
    // The nearest indexes on either side of the valid range 0 to 1.
    for (int Index : {-1, 2}) {
        try {
            F.TrackAt(Index);
            ADD_FAILURE() << "no error for " << Index;
        } catch (const EListError& E) {
            EXPECT_STREQ(E.what(),
                         ("List index out of bounds (" + std::to_string(Index) + ")").c_str());
        }
    }
    // Events differ from tracks here: an index out of range gives null instead of an exception.
    EXPECT_EQ(F.TrackAt(1)->EventAt(0), nullptr);
    EXPECT_EQ(F.TrackAt(1)->EventAt(-1), nullptr);
}

TEST(MidiFile, BpmSetterRoundsThroughTempo) {
    TMidiFile F;
    // The value goes through a whole number of microseconds per quarter and back, cut both times.
    // For 7767 that is 7724 and then 7767 again, so up to here nothing is lost.
    for (int32_t V = 1; V <= 7767; V++) {
        F.SetBpm(V);
        ASSERT_EQ(F.Bpm(), V);
    }
    F.SetBpm(7768);
    // 60000000 / 7768 is cut to 7723, and 60000000 / 7723 gives 7769: the first value that does
    // not come back unchanged.
    EXPECT_EQ(F.Bpm(), 7769);
    // The largest value accepted, with a tempo of 1 microsecond. One more would cut the tempo to
    // 0.
    F.SetBpm(60000000);
    EXPECT_EQ(F.Bpm(), 60000000);
    // Values that would divide by zero leave Bpm alone.
    for (int32_t V : {0, -5, 60000001}) {
        F.SetBpm(V);
        EXPECT_EQ(F.Bpm(), 60000000) << V;
    }
}

// Opening errors, each after a good load: the tracks of that load are gone afterwards.
struct OpenCase {
    const char* Name;
    // Called inside the test and not while the table is built, so files are created only for the
    // case that runs.
    std::function<std::string()> MakePath;  // prepares the situation, gives the name to open
    const char* Error;
};

const std::vector<OpenCase> kOpenCases = {
    {"MissingFile", [] { return (TempDir() / "missing.mid").string(); }, "File not found"},
    {"MissingFolder", [] { return (TempDir() / "nofolder" / "a.mid").string(); }, "File not found"},
    {"EmptyName", [] { return std::string(); }, "Invalid filename"},
    {"NameTooLong", [] { return (TempDir() / std::string(300, 'n')).string(); },
     "Invalid filename"},
    {"PathThroughFile",
     [] {
         // A plain file stands where the path needs a folder, which is reported differently from a
         // folder that does not exist.
         smf::Write(TempDir() / "plain.mid", Hdr(0, 1, 96));
         return (TempDir() / "plain.mid" / "a.mid").string();
     },
     "Invalid filename"},
    {"Folder", [] { return TempDir().string(); }, "File access denied"},
    {"Pipe",
     [] {
         const fs::path P = TempDir() / "pipe.mid";
         fs::remove(P);
         // No one opens the other end, so a plain blocking open for reading would wait forever
         // here. The load has to refuse the pipe without hanging.
         mkfifo(P.c_str(), 0600);
         return P.string();
     },
     "File access denied"},
    {"SymlinkLoop",
     [] {
         const fs::path L = TempDir() / "loop.mid";
         fs::remove(L);
         // The link points to itself, so following it never ends. Linux reports this as error
         // number 40, which has no wording of its own and appears as a number.
         fs::create_symlink(L, L);
         return L.string();
     },
     "I/O error 40"},
};

void PrintTo(const OpenCase& C, std::ostream* Os) {
    *Os << C.Name;
}

class OpenTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, Message) {
    const Bytes Good = Cat({Hdr(1, 1, 96), Trk({0, 0xC0, 1})});
    TMidiFile F;
    F.LoadFromMemory(Good.data(), Good.size());
    // The good load took its bytes from memory, so the bad name matters only to the LoadFile
    // below.
    F.SetFilename(GetParam().MakePath());
    EXPECT_EQ(ErrorOf([&] { F.LoadFile(); }), GetParam().Error);
    // Nothing of the file read before shows through a failed open.
    EXPECT_THROW(F.TrackAt(0), EListError);
    EXPECT_EQ(F.NumberOfTracks(), 0);
    EXPECT_EQ(F.TicksPerQuarter(), 0);
}

INSTANTIATE_TEST_SUITE_P(Midi, OpenTest, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& Info) {
                             return Info.param.Name;
                         });

// Root reads any file, so the refusal is checked in a child that gives up root first.
TEST(MidiFileOpen, PermissionDenied) {
    // The file is written first and loses its permissions afterwards, as it could not be opened
    // for writing the other way round.
    const fs::path P = TempDir() / "secret.mid";
    smf::Write(P, Hdr(0, 1, 96));
    fs::permissions(P, fs::perms::none);
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        close(Pipe[0]);
        // The group goes first, because a process that has given up root can no longer change it.
        // Exit code 2 marks a failure here and 3 a failed write, so the parent can tell them
        // apart.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        TMidiFile F;
        F.SetFilename(P);
        const std::string Message = ErrorOf([&] { F.LoadFile(); });
        // _exit skips the destructors of static objects; a normal exit would remove the temporary
        // folder while the parent still uses it.
        _exit(write(Pipe[1], Message.data(), Message.size()) == ssize_t(Message.size()) ? 0 : 3);
    }
    // The parent has to close its own writing end, or the read below would wait forever if the
    // child ended without writing.
    close(Pipe[1]);
    char Buf[100];
    const ssize_t N = read(Pipe[0], Buf, sizeof Buf);
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    ASSERT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
    // read gives -1 on failure; taking at least 0 keeps that from becoming a huge length.
    EXPECT_EQ(std::string(Buf, size_t(std::max<ssize_t>(N, 0))), "File access denied");
}

TEST(MidiFileOpen, TooManyOpenFiles) {
    const fs::path P = TempDir() / "any.mid";
    smf::Write(P, Hdr(0, 1, 96));
    rlimit Old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &Old), 0);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // without special rights.
    rlimit Low = Old;
    Low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &Low), 0);
    std::vector<int> Held;
    // Opens until the limit refuses, so that not one descriptor is left for the load.
    for (int Fd; (Fd = open("/dev/null", O_RDONLY)) >= 0;) Held.push_back(Fd);
    TMidiFile F;
    F.SetFilename(P);
    std::exception_ptr Error;
    try {
        F.LoadFile();
    } catch (...) {
        Error = std::current_exception();
    }
    // Looked at only now: the sanitizers' checks need a free descriptor.
    for (int Fd : Held) close(Fd);
    // Restored before the error is examined, because an exception of another type would leave the
    // test at that point and the low limit would remain for later tests.
    setrlimit(RLIMIT_NOFILE, &Old);
    // Throwing the stored exception again sends it through the same filter as elsewhere, so its
    // type is checked along with its text.
    EXPECT_EQ(ErrorOf([&] {
                  if (Error) std::rethrow_exception(Error);
              }),
              "Too many open files");
}

}  // namespace
