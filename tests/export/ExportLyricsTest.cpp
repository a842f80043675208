// The song's words in an exported video: drawn over the bottom of the pictures while they are
// sung, nowhere else, and not at all for a song without words.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DecodedVideo.h"
#include "export/LyricsPainter.h"
#include "export/VideoExport.h"
#include "tests/support/SmfBuilder.h"

namespace fs = std::filesystem;

namespace {

// One note a quarter for 3 s at 120 bpm; with Words, a karaoke line sung from 1 s to 2 s.
std::string Song(const std::string& Name, bool Words) {
    const fs::path Path = fs::temp_directory_path() / Name;
    smf::Track Info, Lyrics, Notes;
    Info.Tempo(0, 500000);
    if (Words) Info.Meta(0, 0x01, "@KMIDI KARAOKE FILE");
    Lyrics.Meta(0, 3, "Words");
    if (Words) Lyrics.Meta(192, 0x01, "\\WORDS ").Meta(96, 0x01, "OF ").Meta(96, 0x01, "SONG");
    for (int I = 0; I < 6; ++I) Notes.NoteOn(0, 0, 60 + I, 100).NoteOff(96, 0, 60 + I);
    smf::Write(Path.string(),
               smf::File(1, 96, {Info.EndOfTrack(), Lyrics.EndOfTrack(), Notes.EndOfTrack()}));
    return Path.string();
}

TDecodedVideo Export(const std::string& Midi, const std::string& Out) {
    TVideoExportOptions O;
    O.MidiPath = Midi;
    O.OutPath = (fs::temp_directory_path() / Out).string();
    O.Seed = 5;
    O.Width = 320;
    O.Height = 240;
    fs::remove(O.OutPath);
    ExportVideo(O);
    return DecodeVideo(O.OutPath);
}

// Pixels brighter than anything the darkened strip leaves of the scene, in rows [From, To).
int Bright(const std::vector<uint8_t>& Luma, int Width, int From, int To) {
    int N = 0;
    for (int Y = From; Y < To; ++Y)
        for (int X = 0; X < Width; ++X) N += Luma[size_t(Y * Width + X)] > 150;
    return N;
}

TEST(ExportLyrics, TheWordsShowOverTheBottomWhileTheyAreSung) {
    const TDecodedVideo With = Export(Song("ruvo-words.kar", true), "ruvo-words.mp4");
    const TDecodedVideo Without = Export(Song("ruvo-nowords.mid", false), "ruvo-nowords.mp4");
    ASSERT_EQ(With.Pictures.size(), Without.Pictures.size());
    const int W = With.Width, H = With.Height, Strip = 48;
    int WithWords = 0;
    for (size_t I = 0; I < With.Pictures.size(); ++I) {
        const auto& A = With.Pictures[I].Luma;
        const auto& B = Without.Pictures[I].Luma;
        if (With.Pictures[I].Time >= 1.0 && With.Pictures[I].Time < 3.0) {
            EXPECT_GT(Bright(A, W, H - Strip, H), Bright(B, W, H - Strip, H) + 40)
                << With.Pictures[I].Time;
            ++WithWords;
        }
        // Above the strip the pictures are those of the song without words.
        int Differs = 0;
        for (int P = 0; P < W * (H - Strip); ++P)
            Differs += std::abs(A[size_t(P)] - B[size_t(P)]) > 40;
        EXPECT_LT(Differs, W * (H - Strip) / 100) << With.Pictures[I].Time;
    }
    EXPECT_GT(WithWords, 10);
}

TEST(ExportLyrics, AMissingFontIsNamedOnlyForASongWithWords) {
    EXPECT_NO_THROW(TLyricsPainter({}, "/nowhere/font.ttf"));
    try {
        TLyricsPainter Painter({{0, "la", false, false}}, "/nowhere/font.ttf");
        FAIL() << "no error";
    } catch (const std::runtime_error& E) {
        EXPECT_STREQ(E.what(), "Cannot load the font for the song's words: /nowhere/font.ttf");
    }
}

}  // namespace
