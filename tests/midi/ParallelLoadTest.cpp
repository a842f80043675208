// A file with more than a megabyte of tracks is parsed several tracks at once; what it gives
// must equal parsing each track on its own, in file order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "midi/MidiError.h"
#include "midi/MidiFile.h"
#include "tests/support/SmfBuilder.h"

namespace {

using smf::Bytes;

// Track R: notes on a few channels, a name, and (on tracks 1 and 2) a tempo.
Bytes TrackBody(int R, int Notes) {
    smf::Track T;
    T.Meta(0, 3, "track " + std::to_string(R));
    if (R == 1) T.Tempo(0, 400000);
    if (R == 2) T.Tempo(5, 750000);
    for (int I = 0; I < Notes; ++I) {
        const int Ch = (I + R) % 16, Key = 30 + (I * 7 + R) % 60;
        T.NoteOn(I % 3, Ch, Key, 1 + I % 127).NoteOff(1 + I % 5, Ch, Key);
    }
    T.EndOfTrack();
    return T.Body;
}

void Append(Bytes& Out, const Bytes& Part) {
    Out.insert(Out.end(), Part.begin(), Part.end());
}

void ExpectSameTrack(const TMidiTrack& Got, const TMidiTrack& Want) {
    EXPECT_EQ(Got.TrackName, Want.TrackName);
    EXPECT_EQ(Got.TickTotal, Want.TickTotal);
    ASSERT_EQ(Got.EventCount(), Want.EventCount());
    for (int32_t I = 0; I < Got.EventCount(); ++I) {
        const TMidiEvent& A = *Got.EventAt(I);
        const TMidiEvent& B = *Want.EventAt(I);
        ASSERT_TRUE(A.Status == B.Status && A.Data1 == B.Data1 && A.Data2 == B.Data2 &&
                    A.Text == B.Text && A.DeltaTicks == B.DeltaTicks &&
                    A.AbsoluteTicks == B.AbsoluteTicks && A.NoteLength == B.NoteLength)
            << "event " << I;
    }
}

class ParallelLoad : public ::testing::Test {
protected:
    void SetUp() override {
        Bytes File = smf::Header(1, kTracks, 480);
        for (int R = 0; R < kTracks; ++R) {
            Bodies.push_back(TrackBody(R, 100000 + 1000 * R));
            Append(File, smf::Chunk("MTrk", Bodies.back()));
        }
        ASSERT_GT(File.size(), size_t(1) << 20);  // parsed in parallel
        Image = File;
    }

    // Each track loaded from a file of its own: one body, parsed on the calling thread.
    void ExpectTracksAsAlone(const TMidiFile& F) {
        for (int R = 0; R < kTracks; ++R) {
            SCOPED_TRACE("track " + std::to_string(R));
            TMidiFile Alone;
            const Bytes One = smf::Chunk("MTrk", Bodies[size_t(R)]);
            Alone.LoadFromMemory(One.data(), One.size());
            ExpectSameTrack(*F.TrackAt(R), *Alone.TrackAt(0));
        }
    }

    static constexpr int kTracks = 6;
    std::vector<Bytes> Bodies;
    Bytes Image;
};

TEST_F(ParallelLoad, GivesWhatEachTrackGivesAloneWithTheLastTempoInFileOrder) {
    TMidiFile F;
    F.LoadFromMemory(Image.data(), Image.size());
    ASSERT_EQ(F.NumberOfTracks(), kTracks);
    ExpectTracksAsAlone(F);
    EXPECT_EQ(F.Bpm(), 80);  // track 2's tempo comes after track 1's in the file

    // The same through a file, read whole because it is large.
    const std::string Path = std::filesystem::temp_directory_path() /
                             ("ruvo-parallel-" + std::to_string(getpid()) + ".mid");
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Image.data()), std::streamsize(Image.size()));
    TMidiFile G;
    G.SetFilename(Path);
    G.LoadFile();
    std::remove(Path.c_str());
    ASSERT_EQ(G.NumberOfTracks(), kTracks);
    ExpectTracksAsAlone(G);
    EXPECT_EQ(G.Bpm(), 80);
}

TEST_F(ParallelLoad, ChunkCutAfterTheTracksKeepsThemAndReportsTheCut) {
    Bytes Cut = Image;
    Append(Cut, {'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x00});  // claims 256 bytes, has 1
    TMidiFile F;
    try {
        F.LoadFromMemory(Cut.data(), Cut.size());
        FAIL() << "no error";
    } catch (const EMidiFileError& E) {
        EXPECT_STREQ(E.what(), "Read beyond end of file");
    }
    // The tracks before the cut are loaded, as when parsed one after the other.
    ExpectTracksAsAlone(F);
    EXPECT_EQ(F.Bpm(), 80);
}

}  // namespace
