#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

#include "control/LoopMarks.h"

class QAction;
class QMenu;
class QProgressBar;
class QWidget;
class TFrameClock;
class TLoopMarksBar;
class TPlaybackControl;
class TSequencer;
class TVolumeBanner;
struct TSongState;

// The player's controls in the Realtime menu: skip, speed, loop, repeat and the picture
// offset, each with its keys; a change shows for a moment in the banner strip.
class TPlayerControls : public QObject {
    Q_OBJECT

public:
    struct TParts {
        QWidget* Window;
        QMenu* Realtime;
        QProgressBar* SeekBar;  // shows the loop's marks
        TVolumeBanner* Banner;
        TPlaybackControl& Control;
        TSequencer& Sequencer;
        TFrameClock& Clock;
        const TSongState& Song;
        std::function<bool()> Playing;  // the song plays (the frame clock ticks for it)
    };
    explicit TPlayerControls(TParts Parts);

    // Speed in per cent, kept within 25 to 200 (for --speed; shown in the banner).
    void SetSpeed(int32_t Percent);
    // A new song is open: the loop's marks go (the sequencer dropped its loop).
    void SongOpened();
    const TLoopMarks& LoopMarks() const { return FMarks; }

    QAction *SkipBack1, *SkipForward1, *SkipBackLong1, *SkipForwardLong1, *SkipHome1;
    QAction *Slower1, *Faster1, *NormalSpeed1;
    QAction *LoopStart1, *LoopEnd1, *ClearLoop1, *RepeatSong1;
    QMenu* PictureOffset1;
    QAction *PictureLater1, *PictureEarlier1, *PictureNoOffset1;

private:
    QAction* Add(QMenu* Menu, const char* Name, const QString& Caption,
                 const QKeySequence& Shortcut, std::function<void()> Handler);
    void Skip(int32_t DeltaMs);
    void SetLoopStart();
    void SetLoopEnd();
    void ClearLoop();
    void ApplyLoop();
    void SetPictureOffset(int32_t Ms, bool Show);

    TParts F;
    TLoopMarks FMarks;
    TLoopMarksBar* FMarksBar;
};
