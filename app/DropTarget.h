#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

class QMimeData;
class QWidget;

// True for the names File/Open lists as MIDI files: .mid, .midi, .rmi and
// .kar (karaoke) in any letter case.
bool IsMidiFileName(const QString& Name);

// The MIDI file a drop would open: the first file of the drop, when it is a local MIDI file;
// otherwise an empty string.
QString DroppedMidiFile(const QMimeData* Data);
// Every local MIDI file of a drop whose first file is one, in the order dropped.
QStringList DroppedMidiFiles(const QMimeData* Data);

// How a drop offering Offered is taken: a copy, else a link, never a move (the program that
// dragged would delete its file); IgnoreAction when neither is offered.
Qt::DropAction DropActionFor(Qt::DropActions Offered);

// Lets MIDI files be dropped on a window. A drag whose first file is a MIDI file is accepted
// and its MIDI files open once dropped; anything else is refused while it is dragged, so the
// pointer shows that it cannot be dropped, and no message ever comes.
class TDropTarget : public QObject {
    Q_OBJECT

public:
    TDropTarget(QWidget* Window, std::function<void(const QStringList&)> Open);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::function<void(const QStringList&)> FOpen;
};
