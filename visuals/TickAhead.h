#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scene/GLScene.h"
#include "timeline/SongState.h"
#include "visuals/Random.h"
#include "visuals/Visuals.h"

// The next tick's scene as the modes' own rules make it when no note comes: the end that the
// pictures between two ticks move towards. Notes are left out on purpose: a note's effect
// must first show at its own tick, so the motion towards it cannot start earlier. Objects
// the next tick frees are kept aside with the place they had when they went, so they move
// until that tick and vanish at it.
class TTickAhead {
public:
    TTickAhead();

    // Runs a copy of the modes one tick on from Scene, as the frame clock will with SongTime
    // NextSongTime: modes 1 to 3 only when Animates says that tick animates them, Flare
    // always. The random draws follow Random's own, so the next tick draws the same values
    // when it has no notes; Random, the scene and the modes are left as they are.
    void Predict(const TGLScene& Scene, const TVisuals& Modes, const TSongState& Song,
                 int32_t NextSongTime, bool Animates, const TRandomSource& Random);

    const TGLScene& Next() const { return FNext; }
    // The next tick's object for each child of the scene predicted from, in its order (also
    // those the next tick frees).
    const std::vector<const TGLBaseSceneObject*>& Ends() const { return FEnds; }

private:
    // Draws from the fork of the real source, or from a fixed generator when it gives none.
    class TForked : public TRandomSource {
    public:
        void Reset(const TRandomSource& From);
        int32_t NextInt(int32_t Range) override { return Source().NextInt(Range); }
        double NextReal() override { return Source().NextReal(); }

    private:
        TRandomSource& Source() { return FFork ? *FFork : FFallback; }
        std::unique_ptr<TRandomSource> FFork;
        TRandomGenerator FFallback;
    };

    TGLScene FNext;
    TSongState FSong;
    TForked FRandom;
    TVisuals FModes;
    std::vector<const TGLBaseSceneObject*> FEnds;
    TObjectMap FMap;
};
