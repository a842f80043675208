/*
 * Fills the Realtime menu with the playback commands and turns each one into a call on the
 * playback control, the sequencer or the frame clock. Menu handlers run through Add's guarded
 * connection, and the values they change are clamped or checked before they take effect. The loop
 * has its own path: FMarks holds what the user has set, and ApplyLoop copies it to the sequencer
 * and to the marks over the seek bar. Changes are confirmed in the banner, while skips are not. A
 * newly opened song must be announced through SongOpened, or the old song's marks would stay.
 */
#include "app/PlayerControls.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>

#include "app/ErrorGuard.h"
#include "app/LoopMarksBar.h"
#include "app/Settings.h"
#include "app/VolumeBanner.h"
#include "control/FrameClock.h"
#include "control/PictureOffset.h"
#include "control/PlaybackControl.h"
#include "control/PlayerSpeed.h"
#include "control/Sequencer.h"
#include "control/SkipTarget.h"
#include "timeline/SongState.h"

namespace {

// 83,400 ms as "1:23.4".
QString TimeText(int32_t Ms) {
    // Rounding down to tenths before splitting keeps the fields consistent: 59,999 ms is 599
    // tenths and reads "0:59.9", never "0:60.0".
    const int32_t Tenths = Ms / 100;
    return QStringLiteral("%1:%2.%3")
        .arg(Tenths / 600)
        .arg(Tenths / 10 % 60, 2, 10, QLatin1Char('0'))
        .arg(Tenths % 10);
}

// A negative number brings its own minus sign, and zero goes without one.
QString OffsetText(int32_t Ms) {
    return Ms > 0 ? QStringLiteral("+%1 ms").arg(Ms) : QStringLiteral("%1 ms").arg(Ms);
}

}  // namespace

// FMarksBar is built from F.SeekBar, so F has to stay declared before it in the class; members are
// initialised in that order.
TPlayerControls::TPlayerControls(TParts Parts)
    : QObject(Parts.Window), F(std::move(Parts)), FMarksBar(new TLoopMarksBar(F.SeekBar)) {
    setObjectName(QStringLiteral("PlayerControls1"));
    QMenu* Menu = F.Realtime;
    Menu->addSeparator();
    SkipBack1 = Add(Menu, "SkipBack1", QStringLiteral("Skip Back 5 s"), Qt::Key_Left,
                    [this] { Skip(-kSkipMs); });
    SkipForward1 = Add(Menu, "SkipForward1", QStringLiteral("Skip Forward 5 s"), Qt::Key_Right,
                       [this] { Skip(kSkipMs); });
    SkipBackLong1 = Add(Menu, "SkipBackLong1", QStringLiteral("Skip Back 30 s"),
                        Qt::SHIFT | Qt::Key_Left, [this] { Skip(-kLongSkipMs); });
    SkipForwardLong1 = Add(Menu, "SkipForwardLong1", QStringLiteral("Skip Forward 30 s"),
                           Qt::SHIFT | Qt::Key_Right, [this] { Skip(kLongSkipMs); });
    SkipHome1 = Add(Menu, "SkipHome1", QStringLiteral("Go to Start"), Qt::Key_Home,
                    [this] { F.Control.SkipTo(0, F.Playing()); });

    Menu->addSeparator();
    Slower1 = Add(Menu, "Slower1", QStringLiteral("Slower"), Qt::Key_BracketLeft,
                  [this] { SetSpeed(SteppedSpeed(F.Sequencer.Speed(), -1)); });
    Faster1 = Add(Menu, "Faster1", QStringLiteral("Faster"), Qt::Key_BracketRight,
                  [this] { SetSpeed(SteppedSpeed(F.Sequencer.Speed(), +1)); });
    NormalSpeed1 = Add(Menu, "NormalSpeed1", QStringLiteral("Normal Speed"), Qt::Key_Backslash,
                       [this] { SetSpeed(100); });

    Menu->addSeparator();
    LoopStart1 = Add(Menu, "LoopStart1", QStringLiteral("Loop Start (A)"), Qt::Key_A,
                     [this] { SetLoopStart(); });
    LoopEnd1 = Add(Menu, "LoopEnd1", QStringLiteral("Loop End (B)"), Qt::Key_B,
                   [this] { SetLoopEnd(); });
    ClearLoop1 = Add(Menu, "ClearLoop1", QStringLiteral("Clear Loop"), Qt::Key_C,
                     [this] { ClearLoop(); });
    // Qt flips a checkable item before it emits triggered, so isChecked() already gives the new
    // state here.
    RepeatSong1 = Add(Menu, "RepeatSong1", QStringLiteral("Repeat Song"), {}, [this] {
        F.Clock.SetRepeatSong(RepeatSong1->isChecked());
        F.Banner->ShowText(RepeatSong1->isChecked() ? QStringLiteral("Repeat song")
                                                    : QStringLiteral("Repeat off"));
    });
    RepeatSong1->setCheckable(true);

    PictureOffset1 = Menu->addMenu(QStringLiteral("Picture Offset"));
    PictureOffset1->setObjectName(QStringLiteral("PictureOffset1"));
    PictureLater1 = Add(PictureOffset1, "PictureLater1", QStringLiteral("Later (+10 ms)"), {},
                        [this] { SetPictureOffset(F.Clock.PictureOffset() + kPictureOffsetStepMs, true); });
    PictureEarlier1 = Add(PictureOffset1, "PictureEarlier1", QStringLiteral("Earlier (-10 ms)"), {},
                          [this] { SetPictureOffset(F.Clock.PictureOffset() - kPictureOffsetStepMs, true); });
    PictureNoOffset1 = Add(PictureOffset1, "PictureNoOffset1", QStringLiteral("No Offset"), {},
                           [this] { SetPictureOffset(0, true); });
    // Puts the saved offset into effect without announcing or saving it again. It has to follow
    // the creation of the submenu, whose title it sets.
    SetPictureOffset(RememberedPictureOffset(), false);
}

// The object name makes the item findable, and an empty Shortcut leaves it without a key. The
// handler moves into the connection, which ends with this object; Guarded runs it with the window
// at hand for errors.
QAction* TPlayerControls::Add(QMenu* Menu, const char* Name, const QString& Caption,
                              const QKeySequence& Shortcut, std::function<void()> Handler) {
    QAction* Item = Menu->addAction(Caption);
    Item->setObjectName(QString::fromLatin1(Name));
    Item->setShortcut(Shortcut);
    connect(Item, &QAction::triggered, this,
            [this, Handler = std::move(Handler)] { Guarded(F.Window, Handler); });
    return Item;
}

// A negative DeltaMs goes back. Whether the song plays is asked at the moment of the skip, not
// when the menu is built.
void TPlayerControls::Skip(int32_t DeltaMs) {
    F.Control.SkipBy(DeltaMs, F.Playing());
}

void TPlayerControls::SetSpeed(int32_t Percent) {
    F.Sequencer.SetSpeed(ClampedSpeed(Percent));
    // Reads the speed back from the sequencer so that the banner tells what is in force: a request
    // for 300 shows as 200.
    F.Banner->ShowText(QStringLiteral("Speed %1 %").arg(F.Sequencer.Speed()));
}

void TPlayerControls::SongOpened() {
    // The sequencer dropped its loop with the song it had.
    FMarks.Clear();
    // Goes to the bar directly instead of through ApplyLoop, since the sequencer has no loop left
    // to take away.
    FMarksBar->SetMarks(std::nullopt, std::nullopt, 0);
}

void TPlayerControls::SetLoopStart() {
    if (!F.Song.FileLoaded) return;
    // The mark is the position at the key press. ApplyLoop must follow each change of FMarks, or
    // the sequencer and the bar keep the former loop.
    FMarks.SetStart(F.Sequencer.Position());
    ApplyLoop();
    F.Banner->ShowText(QStringLiteral("Loop start %1").arg(TimeText(*FMarks.Start())));
}

void TPlayerControls::SetLoopEnd() {
    if (!F.Song.FileLoaded) return;
    // A refused end returns before ApplyLoop, so the loop in force goes on unchanged. The text
    // below reads Span() without testing it and so relies on an accepted end giving a whole span.
    if (!FMarks.SetEnd(F.Sequencer.Position())) {
        F.Banner->ShowText(QStringLiteral("Loop end must come after its start"));
        return;
    }
    ApplyLoop();
    F.Banner->ShowText(QStringLiteral("Loop %1 - %2")
                           .arg(TimeText(FMarks.Span()->StartMs), TimeText(FMarks.Span()->EndMs)));
}

void TPlayerControls::ClearLoop() {
    // Taken before the marks go. One mark alone counts too, but with nothing set the command stays
    // silent.
    const bool Had = FMarks.Start() || FMarks.End();
    FMarks.Clear();
    ApplyLoop();
    if (Had) F.Banner->ShowText(QStringLiteral("Loop cleared"));
}

// The sequencer gets the span, the bar gets the two marks singly, so a start can be shown before
// there is an end. With no song open the sequencer is left alone and the bar is given length 0.
void TPlayerControls::ApplyLoop() {
    if (F.Sequencer.IsOpen()) F.Sequencer.SetLoop(FMarks.Span());
    FMarksBar->SetMarks(FMarks.Start(), FMarks.End(),
                        F.Sequencer.IsOpen() ? F.Sequencer.Length() : 0);
}

// Show tells a user's change from the restored value: only the former is saved and announced. What
// is saved is the clamped offset, so stepping on at the limit cannot pile up a hidden excess that
// must be stepped back again.
void TPlayerControls::SetPictureOffset(int32_t Ms, bool Show) {
    const int32_t Offset = ClampedPictureOffset(Ms);
    F.Clock.SetPictureOffset(Offset);
    PictureOffset1->setTitle(QStringLiteral("Picture Offset (%1)").arg(OffsetText(Offset)));
    if (!Show) return;
    RememberPictureOffset(Offset);
    F.Banner->ShowText(QStringLiteral("Picture offset %1").arg(OffsetText(Offset)));
}
