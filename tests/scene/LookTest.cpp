#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Png.h"
#include "RenderSong.h"

namespace fs = std::filesystem;

namespace {

// The demo song's pictures must keep the look of the pictures in tests/scene/look, made by
// the renderer this one replaced: mean difference per pixel and colour under 2 of 255 (round
// spheres and exact box faces change a little at edges, nothing more).
double MeanDifference(const TRgbImage& A, const TRgbImage& B) {
    double Sum = 0;
    for (size_t I = 0; I < A.Pixels.size(); ++I) Sum += std::abs(A.Pixels[I] - B.Pixels[I]);
    return Sum / static_cast<double>(A.Pixels.size());
}

class LookPerMode : public testing::TestWithParam<int32_t> {};

TEST_P(LookPerMode, DemoPicturesMatchTheKeptOnes) {
    const fs::path Dir = fs::temp_directory_path() / ("ruvo-look-" + std::to_string(GetParam()));
    fs::remove_all(Dir);
    TRenderOptions O;
    O.MidiPath = std::string(RUVO_SOURCE_DIR) + "/assets/demo.mid";
    O.OutDir = Dir.string();
    O.Mode = GetParam();
    O.Seed = 77;
    O.FromMs = 20000;
    O.ToMs = 40000;
    O.Every = 100;
    ASSERT_EQ(RenderSong(O).Frames, 3);
    for (int32_t Tick : {200, 300, 400}) {
        const TRgbImage Now = ReadPng((Dir / FrameFileName(Tick)).string());
        const TRgbImage Kept =
            ReadPng(std::string(RUVO_SOURCE_DIR) + "/tests/scene/look/demo_mode" +
                    std::to_string(GetParam()) + "_tick" + std::to_string(Tick) + ".png");
        ASSERT_EQ(Now.Pixels.size(), Kept.Pixels.size());
        EXPECT_LT(MeanDifference(Now, Kept), 2.0) << "tick " << Tick;
    }
    fs::remove_all(Dir);
}

INSTANTIATE_TEST_SUITE_P(Modes, LookPerMode, testing::Values(1, 2, 3, 4),
                         [](const auto& Info) { return "Mode" + std::to_string(Info.param); });

}  // namespace
