/*
 * Steps a simulated sequencer and the offline show together, 100 ms at a time, and saves a picture
 * of the selected ticks. The sequencer advances before each show tick, and ticks that are not
 * drawn still run, so a picture taken late in the song carries the state left by all ticks before
 * it.
 */
#include "RenderSong.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Png.h"
#include "export/HeadlessPlayback.h"
#include "export/OfflineShow.h"

namespace {

void PrepareFolder(const std::string& Dir) {
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    if (!std::filesystem::is_directory(Dir))
        throw std::runtime_error("cannot create the folder " + Dir +
                                 (Ec ? ": " + Ec.message() : std::string()));
    // Creating files in a folder takes write and search permission, so both are tested before the
    // song is loaded.
    if (access(Dir.c_str(), W_OK | X_OK) != 0)
        throw std::runtime_error("cannot write into the folder " + Dir);
}

}  // namespace

std::string FrameFileName(int32_t Tick) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "frame_%06d.png", Tick);
    return Name;
}

TRenderSummary RenderSong(const TRenderOptions& Options,
                          const std::function<void(const std::string& Path)>& OnFrame) {
    PrepareFolder(Options.OutDir);
    TSimulatedSequencer Sequencer;
    TOfflineShow Show({Options.MidiPath, Options.Mode, Options.Seed, Options.Width, Options.Height},
                      Sequencer);

    TRenderSummary Summary;
    Summary.LengthMs = Show.LengthMs();
    const std::filesystem::path Dir(Options.OutDir);
    for (int32_t Tick = 1; Show.Playing(); ++Tick) {
        const int64_t TimeMs = int64_t(Tick) * 100;
        // With ToMs 250, ticks 1 and 2 play and the loop ends before tick 3.
        if (TimeMs > Options.ToMs) break;
        Sequencer.Advance(100);
        Show.Tick();
        Summary.Ticks = Tick;
        // With FromMs 250 and Every 2, tick 3 (300 ms) is skipped as odd and tick 4 is drawn.
        if (TimeMs < Options.FromMs || Tick % Options.Every != 0) continue;
        const std::string Path = (Dir / FrameFileName(Tick)).string();
        WritePng(Path, RgbFromRgba(Show.Draw(), Options.Width, Options.Height));
        ++Summary.Frames;
        if (OnFrame) OnFrame(Path);
    }
    return Summary;
}
