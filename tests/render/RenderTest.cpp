/*
 * Tests the renderer from two sides: RenderSong is called directly and its PNG files are read
 * back, and the ruvo-render tool is run through the shell for its exit status and messages. Files
 * go to fixed names in the temporary folder, so tests that share a name must run one after
 * another. The expected tick and frame numbers depend on the length of the demo song and on a
 * clock of 100 ms per tick.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Png.h"
#include "RenderSong.h"

namespace fs = std::filesystem;

namespace {

const std::string kDemo = std::string(RUVO_SOURCE_DIR) + "/assets/demo.mid";

// Only removes what an earlier run left; the folder itself is not created. RenderSong has to do
// that, and the tests rely on it. Removing a folder that is not there is no error.
fs::path FreshDir(const std::string& Name) {
    const fs::path Dir = fs::temp_directory_path() / ("ruvo-render-test-" + Name);
    fs::remove_all(Dir);
    return Dir;
}

std::vector<char> Bytes(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

// True if any of the pixel's three colour bytes is not 0.
bool Lit(const TRgbImage& I, size_t Pixel) {
    return I.Pixels[Pixel * 3] | I.Pixels[Pixel * 3 + 1] | I.Pixels[Pixel * 3 + 2];
}

// Divides by the pixel count, so the picture must not be empty; the caller checks its size first.
double LitShare(const TRgbImage& I) {
    const size_t N = size_t(I.Width) * size_t(I.Height);
    size_t Count = 0;
    for (size_t P = 0; P < N; ++P) Count += Lit(I, P);
    return double(Count) / double(N);
}

TRenderOptions DemoOptions(const fs::path& Dir, int32_t Mode) {
    TRenderOptions O;
    O.MidiPath = kDemo;
    O.OutDir = Dir.string();
    O.Mode = Mode;
    O.Seed = 77;
    O.Width = 160;
    O.Height = 120;
    // 20000 to 30000 ms are ticks 200 to 300, and every tenth tick is one picture a second. Both
    // ends count, which makes 11 pictures.
    O.FromMs = 20000;
    O.ToMs = 30000;
    O.Every = 10;
    return O;
}

class FramesPerMode : public testing::TestWithParam<int32_t> {};

TEST_P(FramesPerMode, DemoSongDrawsTheModesObjects) {
    const fs::path Dir = FreshDir("mode" + std::to_string(GetParam()));
    const TRenderSummary S = RenderSong(DemoOptions(Dir, GetParam()));
    EXPECT_EQ(S.Frames, 11);  // ticks 200, 210, ... 300
    // Ticks are counted from the start of the song, including the 200 before the first picture.
    EXPECT_EQ(S.Ticks, 300);
    int Drawn = 0;
    for (int32_t Tick = 200; Tick <= 300; Tick += 10) {
        const TRgbImage I = ReadPng((Dir / FrameFileName(Tick)).string());
        ASSERT_EQ(I.Width, 160);
        ASSERT_EQ(I.Height, 120);
        // 0.002 of 160 x 120 pixels is 38.4, so a picture counts as drawn from 39 lit pixels on.
        // Up to three of the 11 may stay below that.
        Drawn += LitShare(I) > 0.002;
        // The flare's core always sits in the middle of the picture.
        if (GetParam() == 4) {
            // Row 60, column 80 of a picture 160 pixels wide.
            EXPECT_TRUE(Lit(I, 60 * 160 + 80)) << "tick " << Tick;
        }
    }
    EXPECT_GE(Drawn, 8);
    fs::remove_all(Dir);
}

INSTANTIATE_TEST_SUITE_P(Modes, FramesPerMode, testing::Values(1, 2, 3, 4),
                         [](const auto& Info) { return "Mode" + std::to_string(Info.param); });

TEST(Frames, SameSeedSamePicturesOtherSeedOthers) {
    const fs::path A = FreshDir("seedA"), B = FreshDir("seedB"), C = FreshDir("seedC");
    TRenderOptions O = DemoOptions(A, 3);
    // Ticks 50 to 60, so with a picture every 10 ticks the one compared below is the last of the
    // range.
    O.FromMs = 5000;
    O.ToMs = 6000;
    RenderSong(O);
    O.OutDir = B.string();
    RenderSong(O);
    O.OutDir = C.string();
    O.Seed = 78;
    RenderSong(O);
    const fs::path First = FrameFileName(60);
    // Bytes gives an empty result for a missing file, so without this check two missing pictures
    // would compare as equal.
    ASSERT_TRUE(fs::exists(A / First));
    EXPECT_EQ(Bytes(A / First), Bytes(B / First));
    EXPECT_NE(Bytes(A / First), Bytes(C / First));
    for (const auto& D : {A, B, C}) fs::remove_all(D);
}

TEST(Frames, WholeSongRunsToHalfASecondPastItsEndNumberedByTick) {
    const fs::path Dir = FreshDir("whole");
    TRenderOptions O = DemoOptions(Dir, 1);
    O.FromMs = 0;
    // No limit from the options: the end of the song stops the run.
    O.ToMs = INT32_MAX;
    O.Every = 100;
    const TRenderSummary S = RenderSong(O);
    // The clock ends the song in the first tick at or past length + 500.
    EXPECT_EQ(S.Ticks, (S.LengthMs + 500 + 99) / 100);
    // Tick 0 gives no picture. A length of 62667 ms ends at tick 632 (63167 / 100 rounded up),
    // which leaves the 6 pictures at ticks 100 to 600.
    EXPECT_EQ(S.Frames, S.Ticks / 100);
    EXPECT_TRUE(fs::exists(Dir / "frame_000100.png"));
    EXPECT_FALSE(fs::exists(Dir / "frame_000001.png"));
    fs::remove_all(Dir);
}

TEST(Png, EncodedPictureReadsBack) {
    TRgbImage I{3, 2, {}};
    // 3 x 2 pixels of 3 bytes. The values run from 0 to 238 without repeating, so swapped
    // channels, pixels or rows would show.
    for (int V = 0; V < 18; ++V) I.Pixels.push_back(uint8_t(V * 14));
    const fs::path P = fs::temp_directory_path() / "ruvo-render-test.png";
    WritePng(P.string(), I);
    const TRgbImage Back = ReadPng(P.string());
    EXPECT_EQ(Back.Width, 3);
    EXPECT_EQ(Back.Height, 2);
    EXPECT_EQ(Back.Pixels, I.Pixels);
    fs::remove(P);
}

TEST(VideoCli, WritesTheFileAndSaysWhatItHolds) {
    const fs::path Out = fs::temp_directory_path() / "ruvo-render-test-video.mp4";
    const fs::path Said = fs::temp_directory_path() / "ruvo-render-test-video.out";
    // A file left by an earlier run would otherwise satisfy the size check at the end.
    fs::remove(Out);
    // Both output streams go into one file, which is compared whole, so an extra warning fails the
    // test too. The frame count is 63167 ms x 30 / 1000 = 1895.01, rounded up to 1896.
    const std::string Command = std::string(RUVO_BIN_DIR) + "/ruvo-render " + kDemo + " --video " +
                                Out.string() + " --size 64x48 --fps 30 --seed 3 >" + Said.string() +
                                " 2>&1";
    const int Raw = std::system(Command.c_str());
    ASSERT_TRUE(WIFEXITED(Raw));
    EXPECT_EQ(WEXITSTATUS(Raw), 0);
    const std::vector<char> Text = Bytes(Said);
    // No progress line when standard error is not a terminal.
    EXPECT_EQ(std::string(Text.begin(), Text.end()),
              Out.string() +
                  ": 62667 ms of song + 500 ms, 64x48, 1896 frames at 30 fps (mode 1, "
                  "seed 3)\n");
    EXPECT_GT(fs::file_size(Out), 1000u);
    fs::remove(Out);
    fs::remove(Said);
}

// Status 1 stands for arguments the tool rejects, 2 for a failure with the song or the output.
struct TCliCase {
    const char* Name;
    std::string Args;
    int Status;
    const char* Message;
};

class FramesCli : public testing::TestWithParam<TCliCase> {};

TEST_P(FramesCli, ExitStatusAndMessage) {
    const fs::path Err = fs::temp_directory_path() / "ruvo-render-test.err";
    const fs::path Blocker = fs::temp_directory_path() / "ruvo-render-test-file";
    // A plain file of one byte. It serves as a song that is too short to read and as a parent
    // under which no folder can be made.
    std::ofstream(Blocker) << "x";
    std::string Args = GetParam().Args;
    // Puts real paths in place of the @ words. Text after a word is kept, so "@OUT.avi" ends in
    // "cli.avi", as the expected message has it. The inner loop searches again from the start
    // after each replacement and ends because the paths do not contain the word they replace.
    for (auto [Key, Value] : {std::pair<std::string, std::string>{"@DEMO", kDemo},
                              {"@FILE", Blocker.string()},
                              {"@OUT", FreshDir("cli").string()}})
        for (size_t P; (P = Args.find(Key)) != std::string::npos;)
            Args.replace(P, Key.size(), Value);
    const std::string Command =
        std::string(RUVO_BIN_DIR) + "/ruvo-render " + Args + " >/dev/null 2>" + Err.string();
    const int Raw = std::system(Command.c_str());
    ASSERT_TRUE(WIFEXITED(Raw));
    EXPECT_EQ(WEXITSTATUS(Raw), GetParam().Status);
    const std::vector<char> Text = Bytes(Err);
    // A part of the message is enough here; on failure the whole of standard error is printed.
    EXPECT_NE(std::string(Text.begin(), Text.end()).find(GetParam().Message), std::string::npos)
        << std::string(Text.begin(), Text.end());
    fs::remove(Err);
    fs::remove(Blocker);
    fs::remove_all(FreshDir("cli"));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FramesCli,
    testing::Values(
        TCliCase{"NoFile", "--out @OUT", 1, "no file given"},
        TCliCase{"NoOut", "@DEMO", 1, "no output folder"},
        TCliCase{"BadMode", "@DEMO --out @OUT --mode 5", 1, "bad value '5' for --mode"},
        TCliCase{"BadSize", "@DEMO --out @OUT --size 640", 1, "bad value '640' for --size"},
        TCliCase{"UnknownOption", "@DEMO --out @OUT --fast 1", 1, "unknown option '--fast'"},
        TCliCase{"MissingValue", "@DEMO --out", 1, "needs a value"},
        TCliCase{"NotAMidiFile", "@FILE --out @OUT", 2, "Cannot open \"ruvo-render-test-file\":\nRead beyond end of file"},
        TCliCase{"MissingFile", "/nonexistent/x.mid --out @OUT", 2, "Cannot open \"x.mid\":\nFile not found"},
        TCliCase{"FolderUnderAFile", "@DEMO --out @FILE/sub", 2, "cannot create the folder"},
        TCliCase{"VideoBadFps", "@DEMO --video @OUT.mp4 --fps 25", 1,
                 "bad value '25' for --fps (10, 30 or 60)"},
        TCliCase{"VideoAndPictures", "@DEMO --video @OUT.mp4 --out @OUT", 1,
                 "give either --out or --video"},
        TCliCase{"VideoWithPictureRange", "@DEMO --video @OUT.mp4 --every 2", 1,
                 "apply to pictures (--out), not to --video"},
        TCliCase{"FpsWithoutVideo", "@DEMO --out @OUT --fps 30", 1, "apply to --video"},
        TCliCase{"VideoUnknownType", "@DEMO --video @OUT.avi", 2,
                 "cli.avi\": the name must end in .mp4 or .webm"},
        TCliCase{"VideoUnderAFile", "@DEMO --video @FILE/x.mp4", 2,
                 "x.mp4\": the folder is missing or not writable"},
        TCliCase{"VideoMissingSong", "/nonexistent/x.mid --video @OUT.mp4", 2,
                 "Cannot open \"x.mid\":\nFile not found"},
        TCliCase{"Help", "--help", 0, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
