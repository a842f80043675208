// The ruvo-notes tool as a user runs it: its output is an interface, so it is compared whole.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/SmfBuilder.h"

namespace {

struct TRun {
    int Status = -1;
    std::string Out, Err;
};

TRun RunNotes(const std::string& Args) {
    const std::string ErrPath = testing::TempDir() + "ruvo_notes_stderr.txt";
    const std::string Command =
        std::string("'") + RUVO_BIN_DIR + "/ruvo-notes' " + Args + " 2>'" + ErrPath + "'";
    TRun R;
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe) return R;
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, Pipe)) > 0) R.Out.append(Buf, N);
    const int Raw = pclose(Pipe);
    R.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    std::ifstream Err(ErrPath);
    std::stringstream S;
    S << Err.rdbuf();
    R.Err = S.str();
    return R;
}

std::string WriteSong(const std::string& Name, const smf::Bytes& Bytes) {
    const std::string Path = testing::TempDir() + Name;
    smf::Write(Path, Bytes);
    return "'" + Path + "'";
}

// A tempo track at 60 bpm and two note tracks, 96 ticks per quarter.
smf::Bytes SmallSong() {
    smf::Track Tempo, A, B;
    Tempo.Tempo(0, 1000000).EndOfTrack();
    A.NoteOn(0, 0, 60, 100).NoteOff(96, 0, 60).NoteOn(0, 0, 62, 101).NoteOff(96, 0, 62);
    B.NoteOn(48, 5, 70, 90).NoteOff(10, 5, 70).NoteOn(0, 5, 71, 0);  // the last has no end
    return smf::File(1, 96, {Tempo, A.EndOfTrack(), B.EndOfTrack()});
}

constexpr const char* SmallSongHeader =
    "# tracks=3 format=1 tpq=96 bpm=60 lanecount=3 lastnote=2 songendtick=192\n";

TEST(RuvoNotes, PrintsTheSummaryLineAndOneLinePerEntry) {
    const std::string Song = WriteSong("small.mid", SmallSong());
    const TRun R = RunNotes(Song);
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, std::string(SmallSongHeader) +
                         "0 60 100 0 1\n"
                         "1 70 90 500 2\n"
                         "2 62 101 1000 1\n");
    EXPECT_EQ(R.Err, "");

    const TRun Summary = RunNotes("--summary " + Song);
    EXPECT_EQ(Summary.Status, 0);
    EXPECT_EQ(Summary.Out, SmallSongHeader);
}

TEST(RuvoNotes, TimeCodeDivisionIsPrintedAsFramesByTicks) {
    smf::Track T;
    T.NoteOn(1000, 0, 60, 100).NoteOff(10, 0, 60).EndOfTrack();  // 25 x 40 ticks a second
    const TRun R = RunNotes(WriteSong("timecode.mid", smf::File(0, 0xE728, {T})));
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out,
              "# tracks=1 format=0 tpq=-25x40 bpm=0 lanecount=3 lastnote=0 songendtick=1010\n"
              "0 60 100 1000 1\n");
}

TEST(RuvoNotes, SongWithoutNotesHasLastNoteMinusOne) {
    smf::Track T;
    T.Tempo(0, 500000).EndOfTrack(100);
    const TRun R = RunNotes(WriteSong("empty.mid", smf::File(0, 480, {T})));
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out,
              "# tracks=1 format=0 tpq=480 bpm=120 lanecount=2 lastnote=-1 songendtick=100\n");
}

TEST(RuvoNotes, LoadAndTimingErrorsExitWith2) {
    std::string Quoted = "'";  // appended: GCC 12 warns wrongly on "'" + std::string
    Quoted += testing::TempDir() + "no-such-song.mid'";
    const TRun Missing = RunNotes(Quoted);
    EXPECT_EQ(Missing.Status, 2);
    EXPECT_EQ(Missing.Out, "");
    EXPECT_EQ(Missing.Err, "error: " + testing::TempDir() + "no-such-song.mid: File not found\n");

    smf::Bytes Cut = SmallSong();
    Cut.resize(Cut.size() - 3);
    const TRun Truncated = RunNotes(WriteSong("cut.mid", Cut));
    EXPECT_EQ(Truncated.Status, 2);
    EXPECT_EQ(Truncated.Err, "error: " + testing::TempDir() + "cut.mid: Read beyond end of file\n");

    smf::Track T;
    T.NoteOn(0, 0, 60, 100).NoteOff(10, 0, 60);
    const TRun NoDivision = RunNotes(WriteSong("zero.mid", smf::File(0, 0, {T})));
    EXPECT_EQ(NoDivision.Status, 2);
    EXPECT_EQ(NoDivision.Out, "");
    EXPECT_EQ(NoDivision.Err,
              "error: " + testing::TempDir() +
                  "zero.mid: Cannot time the notes: the file has 0 ticks per quarter note\n");
}

TEST(RuvoNotes, BadArgumentsExitWith1AndHelpExplains) {
    const std::string Song = WriteSong("args.mid", SmallSong());
    for (const std::string& Args : {std::string(""), "--bogus " + Song, Song + " " + Song}) {
        SCOPED_TRACE(Args);
        const TRun R = RunNotes(Args);
        EXPECT_EQ(R.Status, 1);
        EXPECT_EQ(R.Out, "");
        EXPECT_NE(R.Err.find("Usage: ruvo-notes"), std::string::npos);
    }
    const TRun Help = RunNotes("--help");
    EXPECT_EQ(Help.Status, 0);
    EXPECT_NE(Help.Out.find("index pitch velocity starttime lane"), std::string::npos);
}

}  // namespace

TEST(RuvoNotes, LyricsPrintOneLinePerSyllableWithItsMarks) {
    smf::Track Info, Words;
    Info.Meta(0, 0x01, "@KMIDI KARAOKE FILE").Tempo(0, 1000000).EndOfTrack();
    Words.Meta(0, 0x01, "@TTitle").Meta(0, 0x01, "\\Caf").Meta(48, 0x01, "\xE9 ");
    Words.Meta(48, 0x01, "/so").Meta(96, 0x01, "ng").EndOfTrack();
    const TRun R = RunNotes("--lyrics " + WriteSong("words.kar", smf::File(1, 96, {Info, Words})));
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out,
              "0 \\Caf\n"
              "500 \xC3\xA9 \n"
              "1000 /so\n"
              "2000 ng\n");
    EXPECT_EQ(R.Err, "");
}
