/*
 * Fills the time between two ticks with in-between pictures. AfterTick gives FPhase the tick's
 * time and FMotion the scene, then starts the viewer's frames; Frame then asks FMotion for the
 * scene at the fraction of the tick that has passed. Switching the item off, a tick that kept the
 * scene or a stopped timer ends the motion.
 */
#include "app/SmoothView.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

#include "control/Sequencer.h"

#ifdef RUVO_HAVE_SCENE_GL
#include "scene/GLSceneViewer.h"
#endif

namespace {

const QString SmoothMotionKey = QStringLiteral("SmoothMotion");

QSettings Store() {
    return QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo"));
}

}  // namespace

TSmoothView::TSmoothView(QWidget& Window, QMenu& View, QWidget* Viewer, TGLScene& Scene,
                         const TVisuals& Modes, const TSongState& Song, TSequencer& Sequencer)
    : QObject(&Window),
      FItem(View.addAction(QStringLiteral("&Smooth Motion"))),
      FViewer(nullptr),
      FScene(Scene),
      FModes(Modes),
      FSong(Song),
      FSequencer(Sequencer) {
    FItem->setObjectName(QStringLiteral("SmoothMotion1"));
    FItem->setCheckable(true);
    FClock.start();
#ifdef RUVO_HAVE_SCENE_GL
    FViewer = qobject_cast<TGLSceneViewer*>(Viewer);
    if (FViewer)
        FViewer->SetFrameSource([this](bool& More) -> const TGLScene& { return Frame(More); });
#else
    (void)Viewer;
#endif
    SetOn(Store().value(SmoothMotionKey, true).toBool(), false);
    // Unlike toggled, triggered is not emitted by setChecked, so SetOn can set the check mark
    // without being called again.
    connect(FItem, &QAction::triggered, this, [this](bool On) { SetOn(On, true); });
}

void TSmoothView::SetOn(bool On, bool Remember) {
    FItem->setChecked(On);
    if (Remember) Store().setValue(SmoothMotionKey, On);
    if (!On) FMotion.Stop();
#ifdef RUVO_HAVE_SCENE_GL
    if (FViewer) FViewer->update();
#endif
}

void TSmoothView::AfterTick(bool LiveTick, bool SceneKept) {
    if (!FItem->isChecked()) return;
    if (SceneKept) {
        if (FMotion.Moving(FScene)) Hold();
        return;
    }
    // Live ticks keep SongTime and always animate; song ticks move on 100 ms and animate the
    // modes 1 to 3 until half a second after the end, as the frame clock does.
    const int32_t Next = LiveTick ? FSong.SongTime : FSong.SongTime + 100;
    // With a length of 60000, a song tick at 60300 gives Next 60400, below 60500, and animates; at
    // 60400 it no longer does. The sum is made in 64 bits so that adding 500 cannot overflow.
    const bool Animates = LiveTick || int64_t(Next) < int64_t(FSequencer.Length()) + 500;
    // Nanoseconds to milliseconds; Frame must read the same clock in the same unit.
    FPhase.Tick(static_cast<double>(FClock.nsecsElapsed()) / 1e6);
    FMotion.AfterTick(FScene, FModes, FSong, Next, Animates, ProgramRandom());
#ifdef RUVO_HAVE_SCENE_GL
    if (FViewer) FViewer->StartFrames();
#endif
}

void TSmoothView::TimerEnabled(bool Enabled) {
    if (Enabled) {
        FPhase.Restart();
        return;
    }
    Hold();
}

void TSmoothView::Hold() {
    FMotion.Stop();
#ifdef RUVO_HAVE_SCENE_GL
    if (FViewer) FViewer->update();
#endif
}

const TGLScene& TSmoothView::Frame(bool& More) {
    const double F = FPhase.Fraction(static_cast<double>(FClock.nsecsElapsed()) / 1e6);
    const TGLScene& Shown = FMotion.SceneAt(FScene, F);
    More = FMotion.Moving(FScene) && F < TTickPhase::kBeforeNext;
    return Shown;
}
