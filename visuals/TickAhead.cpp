#include "visuals/TickAhead.h"

#include <algorithm>

#include "scene/SceneBlend.h"
#include "visuals/Lanes.h"

void TTickAhead::TForked::Reset(const TRandomSource& From) {
    FFork = From.Fork();
    FFallback.SetSeed(0);
}

TTickAhead::TTickAhead() : FModes(FNext, FSong, FRandom) {
    FNext.DummyCube1.SetKeepFreed(true);
}

void TTickAhead::Predict(const TGLScene& Scene, const TVisuals& Modes, const TSongState& Song,
                         int32_t NextSongTime, bool Animates, const TRandomSource& Random) {
    FNext.DummyCube1.SetKeepFreed(false);
    CopySceneState(Scene, FNext);
    FNext.DummyCube1.SetKeepFreed(true);

    const auto& From = Scene.DummyCube1.Children();
    const auto& Copies = FNext.DummyCube1.Children();
    FMap.clear();
    FEnds.assign(Copies.size(), nullptr);
    for (size_t I = 0; I < From.size(); ++I) {
        FMap.emplace(From[I].get(), Copies[I].get());
        FEnds[I] = Copies[I].get();
    }
    FModes.CopyStateFrom(Modes, FMap);

    // The modes read the lane count, the time and, for the cylinders' sizes, the entries
    // numbered like the lanes: a few hundred entries stand in for the whole table.
    FSong.LaneCount = Song.LaneCount;
    FSong.LastNote = Song.LastNote;
    FSong.VisualMode = Song.VisualMode;
    FSong.SongTime = NextSongTime;
    const size_t Head = std::min<size_t>(Song.NoteTable.size(), kLaneSlots);
    FSong.NoteTable.assign(Song.NoteTable.begin(), Song.NoteTable.begin() + Head);

    FRandom.Reset(Random);
    if (Song.VisualMode == 4 || (Animates && Song.VisualMode >= 1 && Song.VisualMode <= 3))
        FModes.AnimateFrame(Song.VisualMode);
}
