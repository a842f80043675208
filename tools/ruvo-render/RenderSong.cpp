#include "RenderSong.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "HeadlessPlayback.h"
#include "Png.h"
#include "midi/MidiFile.h"
#include "playback/FrameClock.h"
#include "playback/PlaybackControl.h"
#include "playback/SongState.h"
#include "scene/GLScene.h"
#include "scene/OffscreenRenderer.h"
#include "visuals/Random.h"
#include "visuals/Visuals.h"

namespace {

constexpr float kDpi = 96;

void PrepareFolder(const std::string& Dir) {
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    if (!std::filesystem::is_directory(Dir))
        throw std::runtime_error("cannot create the folder " + Dir +
                                 (Ec ? ": " + Ec.message() : std::string()));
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
    // Before anything draws, so that one seed always gives the same pictures.
    RandSeed(Options.Seed);

    TGLScene Scene;
    TSongState Song;
    Song.VisualMode = Options.Mode;
    TVisuals Visuals(Scene, Song);
    TMidiFile MidiFile1;
    TSimulatedSequencer MediaPlayer1;
    THeadlessView View(Options.MidiPath, Song, Visuals);
    TPlaybackControl Control(Song, MidiFile1, MediaPlayer1, Visuals, View);
    TFrameClock Clock(Song, MediaPlayer1, Visuals, View);

    // The program frames its default 640-pixel-wide view with focal length 50; keep that
    // framing at any picture width.
    for (TGLCamera* Camera :
         {&Scene.GLCamera1, &Scene.GLCamera2, &Scene.GLCamera3, &Scene.GLCamera4})
        Camera->SetFocalLength(static_cast<float>(50.0L * Options.Width / 640));
    TOffscreenRenderer Renderer(Options.Width, Options.Height);

    try {
        Control.OpenClick();
    } catch (const std::exception& E) {
        throw std::runtime_error(Options.MidiPath + ": " + E.what());
    }
    Control.PlayClick();

    TRenderSummary Summary;
    Summary.LengthMs = MediaPlayer1.Length();
    const std::filesystem::path Dir(Options.OutDir);
    for (int32_t Tick = 1; View.TimerEnabled; ++Tick) {
        const int64_t TimeMs = int64_t(Tick) * 100;
        if (TimeMs > Options.ToMs) break;
        MediaPlayer1.Advance(100);
        Clock.Ontimer();
        Summary.Ticks = Tick;
        if (TimeMs < Options.FromMs || Tick % Options.Every != 0) continue;
        const std::vector<uint8_t> Rgba = Renderer.RenderToPixels(Scene, kDpi);
        const std::string Path = (Dir / FrameFileName(Tick)).string();
        WritePng(Path, RgbFromRgba(Rgba, Options.Width, Options.Height));
        ++Summary.Frames;
        if (OnFrame) OnFrame(Path);
    }
    return Summary;
}
