#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/HeadlessPlayback.h"
#include "export/LyricsPainter.h"
#include "midi/MidiFile.h"
#include "control/FrameClock.h"
#include "control/PlaybackControl.h"
#include "export/HeadlessPlayback.h"
#include "midi/MidiFile.h"
#include "scene/GLScene.h"
#include "scene/OffscreenRenderer.h"
#include "timeline/SongState.h"
#include "visuals/Random.h"
#include "visuals/SmoothMotion.h"
#include "visuals/Visuals.h"

class TSequencer;

struct TShowOptions {
    std::string MidiPath;
    int32_t Mode = 1;
    uint64_t Seed = 0;
    int Width = 640, Height = 480;
    float FocalLength = 0;  // of the cameras; 0: the program's framing scaled to Width
};

// A song played as the window plays it after File/Open and Play, with no window: its own
// scene, modes, frame clock and random generator, pictures drawn offscreen. The caller owns the
// sequencer and moves it on by 100 ms before each Tick, so pictures follow whatever clock
// drives it. Everything on the thread that created it.
class TOfflineShow {
public:
    // Opens and plays the song; throws std::runtime_error naming the file when it cannot, and
    // EOpenGLError when offscreen OpenGL is unavailable.
    TOfflineShow(const TShowOptions& Options, TSequencer& Sequencer);

    // False once the frame clock has stopped its timer, half a second after the song's end.
    bool Playing() const { return FView.TimerEnabled; }
    // One tick of the frame clock.
    void Tick();
    int32_t LengthMs() const { return FLengthMs; }
    // The present picture as RGBA bytes, rows top to bottom, with the song's words on it.
    std::vector<uint8_t> Draw();
    // The picture at Fraction (0 to below 1) of the way from the present tick to the next,
    // as the window draws it with Smooth Motion on; at 0 the same as Draw.
    std::vector<uint8_t> DrawBetween(double Fraction);

private:
    TRandomGenerator FRandom;
    TGLScene FScene;
    TSongState FSong;
    TVisuals FVisuals;
    TMidiFile FMidiFile;
    THeadlessView FView;
    TPlaybackControl FControl;
    TFrameClock FClock;
    TOffscreenRenderer FRenderer;
    std::unique_ptr<TLyricsPainter> FLyrics;
    int FWidth, FHeight;
    int32_t FLengthMs = 0;
    TSmoothMotion FMotion;

    void PredictNext();
};
