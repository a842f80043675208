// ruvo-notes: prints the note table that File/Open builds for a MIDI file.

#include <charconv>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "midi/MidiFile.h"
#include "timeline/Lyrics.h"
#include "timeline/NoteTable.h"

namespace {

// Goes to standard output with status 0 for --help, and to standard error behind a message with
// status 1 for bad arguments.
constexpr const char* Usage =
    "Usage: ruvo-notes [--summary] FILE.mid\n"
    "       ruvo-notes --lyrics FILE.mid\n"
    "       ruvo-notes --help\n"
    "\n"
    "Loads a Standard MIDI File, builds its note table as the player does on File/Open and\n"
    "prints it to standard output. The first line describes the song:\n"
    "  # tracks=N format=F tpq=Q bpm=B lanecount=L lastnote=K songendtick=S\n"
    "(F the header format 0, 1 or 2; B the reader's Bpm after the build; K the index of the\n"
    "last entry, -1 without notes). Then one line per entry, in table order:\n"
    "  index pitch velocity starttime lane\n"
    "(starttime in milliseconds, a multiple of 100). Numbers are decimal, separated by one\n"
    "space.\n"
    "\n"
    "  --summary  print the first line only\n"
    "  --lyrics   print the song's words instead: one line per syllable, its time in\n"
    "             milliseconds, a space and its text in UTF-8, after \"/\" when it starts a\n"
    "             line and \"\\\" when it starts a verse\n"
    "  --help     print this text\n"
    "\n"
    "Exit status: 0 success, 1 bad arguments, 2 the file cannot be loaded or timed, or the\n"
    "output cannot be written (the message follows \"error: FILE: \" on standard error).\n";

void Put(std::string& Out, int64_t Value) {
    // The longest int64_t text, "-9223372036854775808", has 20 characters, so 24 leave room and
    // to_chars cannot run out of space; this is why the error code is ignored.
    char Buf[24];
    const auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, Value);
    (void)Ec;
    // to_chars writes no terminating zero, so the text must be appended by its end pointer and not
    // as a C string.
    Out.append(Buf, End);
}

void Field(std::string& Out, const char* Name, int64_t Value) {
    Out += ' ';
    Out += Name;
    Out += '=';
    Put(Out, Value);
}

void Field(std::string& Out, const char* Name, const std::string& Value) {
    Out += ' ';
    Out += Name;
    Out += '=';
    Out += Value;
}

void PutNoteTable(std::string& Out, const TMidiFile& MidiFile, const TSongState& Song,
                  int32_t EndTick, bool Summary) {
    // LastNote is an index, so -1 (no notes) reserves just the 128 bytes for the first line, and
    // 99 reserves 128 + 100 * 24 = 2528. The 24 bytes per entry are only an estimate: the string
    // still grows when lines are longer.
    Out.reserve(Summary ? 128 : 128 + size_t(Song.LastNote + 1) * 24);
    Out += '#';
    Field(Out, "tracks", MidiFile.NumberOfTracks());
    Field(Out, "format", static_cast<int>(MidiFile.FileFormat()));
    Field(Out, "tpq", MidiFile.Division().Text());
    Field(Out, "bpm", MidiFile.Bpm());
    Field(Out, "lanecount", Song.LaneCount);
    Field(Out, "lastnote", Song.LastNote);
    Field(Out, "songendtick", EndTick);
    Out += '\n';
    if (Summary) return;
    // The upper bound is inclusive because LastNote is the index of the last entry; with -1 the
    // body never runs and only the "#" line is printed.
    for (int32_t I = 0; I <= Song.LastNote; ++I) {
        const TNoteEntry& N = Song.NoteTable[size_t(I)];
        Put(Out, I);
        // The order of this list is the column order promised in Usage. Entry 0 with pitch 60,
        // velocity 100, start 1200 and lane 3 prints as "0 60 100 1200 3".
        for (const int32_t V : {N.Pitch, N.Velocity, N.StartTime, N.Lane}) {
            Out += ' ';
            Put(Out, V);
        }
        Out += '\n';
    }
}

// The marks are those of karaoke files: "/" before a syllable that starts a line, "\" a verse.
void PutLyrics(std::string& Out, const TMidiFile& MidiFile) {
    for (const TLyricSyllable& S : ReadLyrics(MidiFile)) {
        Put(Out, S.TimeMs);
        // NewParagraph is tested first, so a syllable with both flags set gets only the verse
        // mark. A syllable "Hel" at 1500 ms that starts a line prints as "1500 /Hel".
        Out += S.NewParagraph ? " \\" : S.NewLine ? " /" : " ";
        Out += S.Text;
        Out += '\n';
    }
}

// fwrite may only fill the stream's buffer, so a full disk can show up as late as the flush; both
// must succeed. Empty text counts as written, since 0 of 0 bytes match.
bool WriteAll(const std::string& Text) {
    return std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() &&
           std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool Summary = false;
    bool Lyrics = false;
    bool Options = true;  // until "--"
    const char* Path = nullptr;
    for (int I = 1; I < argc; ++I) {
        const std::string_view Arg = argv[I];
        // Acts at once, so --help wins over whatever follows it, but a bad option before it has
        // already ended the program.
        if (Options && (Arg == "--help" || Arg == "-h")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (Options && Arg == "--summary") {
            Summary = true;
        } else if (Options && Arg == "--lyrics") {
            Lyrics = true;
        } else if (Options && Arg == "--") {
            // From here on each argument is taken as a file name, so "-- -song.mid" opens a file
            // whose name starts with a dash. A lone "-" is a file name even without this, because
            // the option test needs more than one character.
            Options = false;
        } else if (Options && Arg.size() > 1 && Arg[0] == '-') {
            std::fprintf(stderr, "ruvo-notes: unknown option '%s'\n%s", argv[I], Usage);
            return 1;
        } else if (Path) {
            std::fprintf(stderr, "ruvo-notes: give only one file\n%s", Usage);
            return 1;
        } else {
            Path = argv[I];
        }
    }
    if (!Path) {
        std::fprintf(stderr, "ruvo-notes: no file given\n%s", Usage);
        return 1;
    }

    // The file's events are left for the process exit to reclaim: destroying millions of them
    // one by one would add to every run of a tool that ends right after printing.
    static TMidiFile& MidiFile = *new TMidiFile;
    TSongState Song;
    int32_t EndTick = 0;
    try {
        MidiFile.SetFilename(Path);
        MidiFile.LoadFile();
        // The order matters: the end tick is taken from the loaded events, and the table build
        // needs it. The table is built for --lyrics too, so a file that cannot be timed fails with
        // status 2 in each mode.
        EndTick = SongEndTick(MidiFile);
        BuildNoteTable(MidiFile, EndTick, Song);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "error: %s: %s\n", Path, E.what());
        return 2;
    }

    // The text is collected in full before any of it is written, so a load failure leaves standard
    // output empty.
    std::string Out;
    // --lyrics takes precedence when --summary is given as well.
    if (Lyrics)
        PutLyrics(Out, MidiFile);
    else
        PutNoteTable(Out, MidiFile, Song, EndTick, Summary);
    if (!WriteAll(Out)) {
        std::fprintf(stderr, "ruvo-notes: cannot write the output\n");
        return 2;
    }
    return 0;
}
