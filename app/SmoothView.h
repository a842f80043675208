#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <cstdint>

#include "visuals/SmoothMotion.h"

class QAction;
class QMenu;
class QWidget;
class TSequencer;
class TGLSceneViewer;

// View > Smooth Motion: on (the default, remembered between runs), the window draws at the
// display's rate between ticks, moving each picture part of the way to the next tick; off,
// one picture per tick. A child of the window; the view is the 3D viewer, or any other
// widget when there is no OpenGL (then nothing moves between ticks).
class TSmoothView : public QObject {
public:
    TSmoothView(QWidget& Window, QMenu& View, QWidget* Viewer, TGLScene& Scene,
                const TVisuals& Modes, const TSongState& Song, TSequencer& Sequencer);

    QAction* Item() const { return FItem; }
    // On or off; Remember keeps the choice for later runs (--classic is for one run).
    void SetOn(bool On, bool Remember);

    // After every tick. LiveTick: a tick of live input with no song, which keeps SongTime.
    // SceneKept: the tick left the scene as it was (live ticks before the first live note keep
    // a stopped song's last picture), so nothing moves until the next tick.
    void AfterTick(bool LiveTick, bool SceneKept = false);
    // The timer was switched on or off: with no ticks, the picture is the last tick's.
    void TimerEnabled(bool Enabled);

private:
    const TGLScene& Frame(bool& More);
    // The last tick's picture, drawn once more, until the next tick.
    void Hold();

    QAction* FItem;
    TGLSceneViewer* FViewer;
    TGLScene& FScene;
    const TVisuals& FModes;
    const TSongState& FSong;
    TSequencer& FSequencer;
    TSmoothMotion FMotion;
    TTickPhase FPhase;
    QElapsedTimer FClock;
};
