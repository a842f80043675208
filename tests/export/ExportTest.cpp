/*
 * Exports a short generated song to a real video file and checks the outcome: the decoded pictures
 * and sound, the returned summary, the progress calls or the error text. Each test starts from
 * Options, which writes the song, clears the target file and fixes size and seed; a test then
 * alters single fields and calls ExportVideo. The numbers hang together: the song lasts 3000 ms,
 * the export runs 500 ms longer, and a tick is 100 ms, which gives the 35 ticks and the picture
 * counts derived from them. Changing the song's length or first note therefore means changing
 * those counts and kFirstNoteMs too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DecodedVideo.h"
#include "export/VideoError.h"
#include "export/VideoExport.h"
#include "tests/support/SmfBuilder.h"

namespace fs = std::filesystem;

namespace {

// Must agree with the first NoteOn in ShortSong: 1440 ticks at 480 a quarter are 3 quarters, and
// 500 ms each makes 1500.
constexpr int32_t kFirstNoteMs = 1500;

fs::path TestDir() {
    const fs::path Dir = fs::temp_directory_path() / "ruvo-export-test";
    // Does nothing when the folder is already there, so each helper can call this freely.
    fs::create_directories(Dir);
    return Dir;
}

// Silence, then two tracks of notes from kFirstNoteMs on: a song of 3 s at 120 bpm.
std::string ShortSong() {
    const fs::path Path = TestDir() / "short.mid";
    smf::Track Tempo, Piano, Strings;
    Tempo.Tempo(0, 500000).EndOfTrack();
    Piano.Program(0, 0, 0).NoteOn(1440, 0, 60, 110);  // 3 quarters: 1500 ms
    // The first number of each event is the delay since the one before. Each round ends a key and
    // starts the next at the same moment, so the piano never pauses: K = 0 ends 60 and starts 62,
    // K = 3 ends 66 and starts 68, which the line below ends.
    for (int K = 0; K < 4; ++K) Piano.NoteOff(240, 0, 60 + 2 * K).NoteOn(0, 0, 62 + 2 * K, 100);
    Piano.NoteOff(480, 0, 68).EndOfTrack();
    // Both tracks end on tick 2880 (piano 1440 + 4 * 240 + 480, strings 1920 + 960), which is 6
    // quarters or 3000 ms.
    Strings.Program(0, 1, 48).NoteOn(1920, 1, 48, 90).NoteOff(960, 1, 48).EndOfTrack();
    smf::Write(Path.string(), smf::File(1, 480, {Tempo, Piano, Strings}));
    return Path.string();
}

TVideoExportOptions Options(const std::string& Out, int32_t Mode = 1) {
    TVideoExportOptions O;
    O.MidiPath = ShortSong();
    O.OutPath = (TestDir() / Out).string();
    O.Mode = Mode;
    O.Seed = 21;
    O.Width = 160;
    O.Height = 120;
    // Clears what an earlier run left, so a file found after the export was written by it. A test
    // that needs an old file there has to create it after this call.
    fs::remove(O.OutPath);
    return O;
}

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string.
std::string Text(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

// The mean luma difference of two pictures, 0 to 255.
double Difference(const std::vector<uint8_t>& A, const std::vector<uint8_t>& B) {
    double Sum = 0;
    for (size_t I = 0; I < A.size(); ++I) Sum += std::abs(int(A[I]) - int(B[I]));
    return Sum / double(A.size());
}

class ExportPerMode : public testing::TestWithParam<int32_t> {};

TEST_P(ExportPerMode, FileHoldsTheSongsPicturesAndSoundTheSameForOneSeed) {
    const TVideoExportOptions O = Options("mode" + std::to_string(GetParam()) + ".mp4", GetParam());
    const TVideoExportSummary S = ExportVideo(O);
    ASSERT_FALSE(S.Cancelled);
    EXPECT_EQ(S.LengthMs, 3000);
    EXPECT_EQ(S.Ticks, 35);  // the clock stops at length + 500 ms

    const TDecodedVideo V = DecodeVideo(O.OutPath);
    EXPECT_EQ(V.VideoStreams, 1);
    EXPECT_EQ(V.AudioStreams, 1);
    EXPECT_EQ(V.OtherStreams, 0);
    EXPECT_EQ(V.VideoCodec, "h264");
    EXPECT_EQ(V.PixelFormat, "yuv420p");
    EXPECT_EQ(V.AudioCodec, "aac");
    EXPECT_EQ(V.SampleRate, 44100);
    EXPECT_EQ(V.Channels, 2);
    EXPECT_EQ(V.Width, 160);
    EXPECT_EQ(V.Height, 120);
    // One picture per tick, the last tick's excepted: it stops the clock where the sound ends.
    ASSERT_EQ(V.Pictures.size(), 35u);
    for (size_t I = 0; I < V.Pictures.size(); ++I)
        EXPECT_NEAR(V.Pictures[I].Time, 0.1 * double(I), 1e-6);
    EXPECT_NEAR(V.VideoSeconds, 3.5, 0.1);
    EXPECT_NEAR(V.AudioSeconds, 3.5, 0.1);
    // Sound holds one value per sample with both channels added, so the count is divided by the
    // rate alone, not by the channels.
    EXPECT_NEAR(double(V.Sound.size()) / 44100, 3.5, 0.1);
    // Picture 0 is taken at 0 s, well before the first note, so it serves as the empty scene. The
    // largest change counts, since many pictures before the note may equal it.
    double Change = 0;
    for (const auto& P : V.Pictures)
        Change = std::max(Change, Difference(V.Pictures[0].Luma, P.Luma));
    EXPECT_GT(Change, 0.1) << "the notes change the picture";

    // Everything the modes draw comes from the export's own generator.
    TVideoExportOptions Again = O;
    // Only the path differs from the first export; the seed stays 21.
    Again.OutPath = (TestDir() / ("again" + std::to_string(GetParam()) + ".mp4")).string();
    ExportVideo(Again);
    const TDecodedVideo W = DecodeVideo(Again.OutPath);
    ASSERT_EQ(W.Pictures.size(), V.Pictures.size());
    // The comparison is exact, with no allowance for compression, so the encoder has to repeat
    // itself as well as the drawing. The size check above keeps the index within both lists.
    for (size_t I = 0; I < V.Pictures.size(); ++I)
        ASSERT_EQ(W.Pictures[I].Luma, V.Pictures[I].Luma) << "picture " << I;
    fs::remove(O.OutPath);
    fs::remove(Again.OutPath);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExportPerMode, testing::Values(1, 2, 3, 4),
                         [](const auto& Info) { return "Mode" + std::to_string(Info.param); });

struct TStepCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* Name;
    // The extension picks the container and with it the expected codecs: .mp4 goes with h264 and
    // aac, .webm with vp9 and opus.
    const char* File;
    int32_t Mode;
    int Fps;
    const char* VideoCodec;
    const char* AudioCodec;
};

class ExportInStep : public testing::TestWithParam<TStepCase> {};

// The first sound and the first picture that differs from the empty scene both start at the
// first note, within one tick.
TEST_P(ExportInStep, FirstSoundAndFirstPictureOfTheFirstNoteCoincide) {
    TVideoExportOptions O = Options(GetParam().File, GetParam().Mode);
    O.FramesPerSecond = GetParam().Fps;
    ExportVideo(O);
    const TDecodedVideo V = DecodeVideo(O.OutPath);
    EXPECT_EQ(V.VideoCodec, GetParam().VideoCodec);
    EXPECT_EQ(V.AudioCodec, GetParam().AudioCodec);
    // 3.5 s of pictures: 35 at 10 a second, 105 at 30 and 210 at 60. Multiplying before dividing
    // keeps the whole-number result exact.
    ASSERT_EQ(V.Pictures.size(), size_t(35 * O.FramesPerSecond / 10));

    // Searches for the first sample that is clearly not silence; lossy sound may carry faint noise
    // before the note, hence a limit above zero.
    size_t Loud = 0;
    while (Loud < V.Sound.size() && std::fabs(V.Sound[Loud]) < 0.01f) ++Loud;
    ASSERT_LT(Loud, V.Sound.size()) << "no sound";
    // The stream need not begin at zero, so its start is added. The rate comes from the file
    // because Opus does not run at 44100.
    const double SoundOnset = V.SoundStart + double(Loud) / V.SampleRate;
    size_t Shown = 0;
    while (Shown < V.Pictures.size() &&
           Difference(V.Pictures[Shown].Luma, V.Pictures[0].Luma) < 0.05)
        ++Shown;
    ASSERT_LT(Shown, V.Pictures.size()) << "no note drawn";
    const double PictureOnset = V.Pictures[Shown].Time;
    EXPECT_NEAR(SoundOnset, kFirstNoteMs / 1000.0, 0.1);
    EXPECT_NEAR(PictureOnset, kFirstNoteMs / 1000.0, 0.1);
    // Not implied by the two checks above: a sound at 1.42 s and a picture at 1.58 s would pass
    // both and still be 0.16 s apart.
    EXPECT_NEAR(PictureOnset, SoundOnset, 0.1);
    fs::remove(O.OutPath);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExportInStep,
    testing::Values(TStepCase{"Mp4TenFps", "step10.mp4", 1, 10, "h264", "aac"},
                    TStepCase{"Mp4SixtyFps", "step60.mp4", 2, 60, "h264", "aac"},
                    TStepCase{"WebMThirtyFps", "step30.webm", 1, 30, "vp9", "opus"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

class ExportBetweenTicks : public testing::TestWithParam<int32_t> {};

// At 30 a second every third picture is the tick's own, as at 10 a second, and the two between
// move on from it: none repeats its neighbour while the scene moves.
TEST_P(ExportBetweenTicks, ThirtyASecondAddsMovingPicturesBetweenTheTicks) {
    const TVideoExportOptions Ten =
        Options("ticks" + std::to_string(GetParam()) + ".mp4", GetParam());
    TVideoExportOptions Thirty =
        Options("between" + std::to_string(GetParam()) + ".mp4", GetParam());
    Thirty.FramesPerSecond = 30;
    ExportVideo(Ten);
    ExportVideo(Thirty);
    const TDecodedVideo A = DecodeVideo(Ten.OutPath), B = DecodeVideo(Thirty.OutPath);
    ASSERT_EQ(A.Pictures.size(), 35u);
    ASSERT_EQ(B.Pictures.size(), 105u);
    int Repeats = 0;
    double Between = 0;
    // From the first note on, while the notes' objects move.
    for (size_t T = 16; T < 30; ++T) {
        // Both encodings of the same picture differ by their compression alone.
        EXPECT_LT(Difference(A.Pictures[T].Luma, B.Pictures[3 * T].Luma), 0.6) << "tick " << T;
        for (size_t K = 3 * T; K < 3 * T + 3; ++K) {
            const double Step = Difference(B.Pictures[K].Luma, B.Pictures[K + 1].Luma);
            if (Step == 0) ++Repeats;
            // K = 3 * T is the tick's own picture, already compared above. For T = 16 this leaves
            // pictures 49 and 50, measured against tick 16.
            if (K != 3 * T)
                Between = std::max(Between, Difference(B.Pictures[K].Luma, A.Pictures[T].Luma));
        }
    }
    EXPECT_EQ(Repeats, 0);
    // The same limit as for two encodings of one picture, so compression alone does not account
    // for the difference.
    EXPECT_GT(Between, 0.6) << "the pictures between the ticks move";
    fs::remove(Ten.OutPath);
    fs::remove(Thirty.OutPath);
}

INSTANTIATE_TEST_SUITE_P(Modes, ExportBetweenTicks, testing::Values(1, 2, 3, 4),
                         [](const auto& Info) { return "Mode" + std::to_string(Info.param); });

// A file of the same name is kept as it was when an export does not complete.
TEST(ExportCancel, LeavesTheOldFileAndNoPartialOne) {
    const TVideoExportOptions O = Options("cancel.mp4");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export starts.
    std::ofstream(O.OutPath) << "old";
    std::atomic<bool> Cancel{false};
    int32_t Last = 0;
    const TVideoExportSummary S = ExportVideo(
        O,
        [&](int32_t Done, int32_t Total) {
            EXPECT_EQ(Total, 35);
            Last = Done;
            // Set from inside the progress call; Last staying at 3 shows that no further tick was
            // reported after it.
            if (Done == 3) Cancel = true;
        },
        &Cancel);
    EXPECT_TRUE(S.Cancelled);
    EXPECT_EQ(Last, 3);
    EXPECT_EQ(Text(O.OutPath), "old");
    EXPECT_FALSE(fs::exists(PartialVideoPath(O.OutPath)));
    fs::remove(O.OutPath);
}

TEST(ExportProgress, CountsEveryTickOfTheWhole) {
    const TVideoExportOptions O = Options("progress.mp4");
    std::vector<int32_t> Done;
    ExportVideo(O, [&](int32_t D, int32_t Total) {
        EXPECT_EQ(Total, 35);
        Done.push_back(D);
    });
    ASSERT_EQ(Done.size(), 35u);
    // Progress counts finished ticks: the first call reports 1 and the last 35, equal to the
    // total, with none skipped or repeated.
    for (size_t I = 0; I < Done.size(); ++I) EXPECT_EQ(Done[I], int32_t(I + 1));
    fs::remove(O.OutPath);
}

struct TFailCase {
    const char* Name;
    // A plain function pointer, so the lambdas in the cases cannot capture anything. It runs after
    // Options and may replace any field.
    void (*Spoil)(TVideoExportOptions&);
    // A part of the expected text, not the whole of it.
    const char* Message;
};

class ExportFails : public testing::TestWithParam<TFailCase> {};

TEST_P(ExportFails, WithAMessageNamingTheFileAndLeavesNoFile) {
    TVideoExportOptions O = Options("fail.mp4");
    GetParam().Spoil(O);
    // Stays empty if nothing is thrown, and the search below then fails the test.
    std::string Message;
    bool Rendered = false;  // the target is looked at before any pass renders the song
    try {
        ExportVideo(O, [&](int32_t, int32_t) { Rendered = true; });
    } catch (const std::exception& E) {
        Message = E.what();
    }
    EXPECT_NE(Message.find(GetParam().Message), std::string::npos) << Message;
    // The user chose the final name, so the name of the partial file must not appear in the error.
    EXPECT_EQ(Message.find(".part"), std::string::npos) << Message;
    EXPECT_FALSE(Rendered);
    EXPECT_FALSE(fs::exists(O.OutPath));
    EXPECT_FALSE(fs::exists(PartialVideoPath(O.OutPath)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFails,
    testing::Values(
        TFailCase{"UnknownExtension",
                  [](TVideoExportOptions& O) { O.OutPath = (TestDir() / "fail.avi").string(); },
                  "fail.avi\": the name must end in .mp4 or .webm"},
        TFailCase{"MissingFolder",
                  [](TVideoExportOptions& O) {
                      O.OutPath = (TestDir() / "no-such-folder" / "fail.mp4").string();
                  },
                  "fail.mp4\": the folder is missing or not writable"},
        // A folder that takes no new file, whatever its permission bits say (even to root).
        TFailCase{"FolderTakesNoFiles",
                  [](TVideoExportOptions& O) { O.OutPath = "/proc/fail.mp4"; },
                  "\"/proc/fail.mp4\": the folder is missing or not writable"},
        TFailCase{"SongCannotBeLoaded",
                  [](TVideoExportOptions& O) {
                      O.MidiPath = (TestDir() / "not-midi.mid").string();
                      // Overwrites MidiPath's new target, not short.mid, so the song of the other
                      // tests stays intact.
                      std::ofstream(O.MidiPath) << "not a MIDI file";
                  },
                  "not-midi.mid"},
        TFailCase{"MissingSong",
                  [](TVideoExportOptions& O) { O.MidiPath = "/nonexistent/gone.mid"; },
                  "Cannot open \"gone.mid\":\nFile not found"},
        TFailCase{"MissingSoundFont",
                  [](TVideoExportOptions& O) { O.SoundFont = "/nonexistent/font.sf2"; },
                  "font.sf2\" cannot be loaded"},
        TFailCase{"OddFrameRate", [](TVideoExportOptions& O) { O.FramesPerSecond = 25; },
                  "10, 30 or 60"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The yuv420p format stores colour at half the width and height, so both must be even: 121 x 91
// becomes 120 x 90, in the summary as well as in the file.
TEST(ExportSize, OddSizesLoseTheirLastColumnAndRow) {
    TVideoExportOptions O = Options("odd.mp4");
    O.Width = 121;
    O.Height = 91;
    const TVideoExportSummary S = ExportVideo(O);
    EXPECT_EQ(S.Width, 120);
    EXPECT_EQ(S.Height, 90);
    const TDecodedVideo V = DecodeVideo(O.OutPath);
    EXPECT_EQ(V.Width, 120);
    EXPECT_EQ(V.Height, 90);
    fs::remove(O.OutPath);
}

}  // namespace
