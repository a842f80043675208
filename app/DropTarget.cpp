#include "app/DropTarget.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

bool IsMidiFileName(const QString& Name) {
    const QString Suffix = QFileInfo(Name).suffix().toLower();
    return Suffix == QLatin1String("mid") || Suffix == QLatin1String("midi") ||
           Suffix == QLatin1String("rmi") || Suffix == QLatin1String("kar");
}

QString DroppedMidiFile(const QMimeData* Data) {
    return DroppedMidiFiles(Data).value(0);
}

QStringList DroppedMidiFiles(const QMimeData* Data) {
    if (!Data || !Data->hasUrls()) return {};
    QStringList Files;
    for (const QUrl& Url : Data->urls()) {
        const bool Midi = Url.isLocalFile() && IsMidiFileName(Url.fileName());
        if (Midi) Files << Url.toLocalFile();
        if (Files.isEmpty()) break;  // the first file decides
    }
    return Files;
}

TDropTarget::TDropTarget(QWidget* Window, std::function<void(const QStringList&)> Open)
    : QObject(Window), FOpen(std::move(Open)) {
    Window->setAcceptDrops(true);
    Window->installEventFilter(this);
}

Qt::DropAction DropActionFor(Qt::DropActions Offered) {
    if (Offered & Qt::CopyAction) return Qt::CopyAction;
    if (Offered & Qt::LinkAction) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

namespace {

// Takes the drag as a copy or a link: a move would tell the program that dragged to delete
// its file. Returns whether it was taken.
bool TakeWithoutMoving(QDropEvent& Drop) {
    const Qt::DropAction Action = DropActionFor(Drop.possibleActions());
    if (Action == Qt::IgnoreAction) return false;
    Drop.setDropAction(Action);
    Drop.accept();
    return true;
}

}  // namespace

bool TDropTarget::eventFilter(QObject* Watched, QEvent* Event) {
    switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* Drag = static_cast<QDragMoveEvent*>(Event);
            if (DroppedMidiFiles(Drag->mimeData()).isEmpty() || !TakeWithoutMoving(*Drag))
                Drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* Drop = static_cast<QDropEvent*>(Event);
            const QStringList Paths = DroppedMidiFiles(Drop->mimeData());
            if (Paths.isEmpty() || !TakeWithoutMoving(*Drop)) {
                Drop->ignore();
                return true;
            }
            // Open after the drop has returned: the program that dragged should not wait for
            // the song to load, nor for a message box.
            QTimer::singleShot(0, this, [this, Paths] { FOpen(Paths); });
            return true;
        }
        default:
            return QObject::eventFilter(Watched, Event);
    }
}
