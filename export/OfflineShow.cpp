#include "export/OfflineShow.h"

#include <cmath>

#include <stdexcept>

#include "control/Sequencer.h"
#include "timeline/Lyrics.h"

namespace {
constexpr float kDpi = 96;
}

TOfflineShow::TOfflineShow(const TShowOptions& Options, TSequencer& Sequencer)
    : FRandom(Options.Seed),
      FVisuals(FScene, FSong, FRandom),
      FView(Options.MidiPath, FSong, FVisuals),
      FControl(FSong, FMidiFile, Sequencer, FVisuals, FView),
      FClock(FSong, Sequencer, FVisuals, FView),
      FRenderer(Options.Width, Options.Height),
      FWidth(Options.Width),
      FHeight(Options.Height) {
    FSong.VisualMode = Options.Mode;
    // The program frames its default 640-pixel-wide view with focal length 50; keep that
    // framing at any picture width unless told otherwise (the window's own).
    const float Focal = Options.FocalLength > 0 ? Options.FocalLength
                                                : static_cast<float>(50.0L * Options.Width / 640);
    for (TGLCamera* Camera :
         {&FScene.GLCamera1, &FScene.GLCamera2, &FScene.GLCamera3, &FScene.GLCamera4})
        Camera->SetFocalLength(Focal);
    try {
        FControl.OpenClick();
    } catch (const std::exception& E) {
        throw std::runtime_error(Options.MidiPath + ": " + E.what());
    }
    FLyrics = std::make_unique<TLyricsPainter>(ReadLyrics(FMidiFile));
    FControl.PlayClick();
    FLengthMs = Sequencer.Length();
    PredictNext();
}

void TOfflineShow::Tick() {
    FClock.Ontimer();
    if (Playing()) PredictNext();
}

void TOfflineShow::PredictNext() {
    // As the window: the next tick is 100 ms on and animates modes 1 to 3 until half a
    // second after the end.
    const int32_t Next = FSong.SongTime + 100;
    FMotion.AfterTick(FScene, FVisuals, FSong, Next, int64_t(Next) < int64_t(FLengthMs) + 500,
                      FRandom);
}

std::vector<uint8_t> TOfflineShow::Draw() {
    std::vector<uint8_t> Pixels = FRenderer.RenderToPixels(FScene, kDpi);
    // The picture of a tick shows the song at the tick's time, as the window does.
    if (FLyrics->HasWords()) FLyrics->Paint(Pixels.data(), FWidth, FHeight, FSong.SongTime);
    return Pixels;
}

std::vector<uint8_t> TOfflineShow::DrawBetween(double Fraction) {
    std::vector<uint8_t> Pixels = FRenderer.RenderToPixels(FMotion.SceneAt(FScene, Fraction), kDpi);
    // The words follow the song between ticks too: the part of the tick's 100 ms passed.
    if (FLyrics->HasWords())
        FLyrics->Paint(Pixels.data(), FWidth, FHeight,
                       FSong.SongTime + int32_t(std::lround(Fraction * 100)));
    return Pixels;
}
