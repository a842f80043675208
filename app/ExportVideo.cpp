#include "app/ExportVideo.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <exception>

#include "app/ErrorGuard.h"
#include "app/ExportChoices.h"
#include "app/ExportDialog.h"
#include "export/VideoExport.h"
#include "midi/MidiFile.h"
#include "scene/GLScene.h"
#include "timeline/SongState.h"

TVideoExportCommand::TVideoExportCommand(QWidget& Window, QMenu& Menu, const TSongState& Song,
                                         const TMidiFile& MidiFile, const QWidget& View,
                                         TGLScene& Scene)
    : QObject(&Window),
      FWindow(Window),
      FSong(Song),
      FMidiFile(MidiFile),
      FView(View),
      FScene(Scene) {
    setObjectName(QStringLiteral("VideoExport"));
    FAction = Menu.addAction(QStringLiteral("Export Video..."));
    FAction->setObjectName(QStringLiteral("ExportVideo1"));
    FAction->setEnabled(false);
    connect(FAction, &QAction::triggered, this, [this] { Guarded(&FWindow, [this] { Ask(); }); });
    // Whether a song is loaded changes in many handlers; the menu asks when it opens.
    connect(&Menu, &QMenu::aboutToShow, this,
            [this] { FAction->setEnabled(FSong.FileLoaded && !Running()); });
    Window.installEventFilter(this);
}

TVideoExportCommand::~TVideoExportCommand() {
    // Destroying a std::thread that is still joinable would terminate the program.
    CancelAndWait();
}

void TVideoExportCommand::Ask() {
    if (!FSong.FileLoaded || Running()) return;
    TExportDialog Dialog(&FWindow, QString::fromStdString(FMidiFile.Filename()));
    TExportChoice Choice;
    if (!Dialog.Ask(Choice)) return;
    Start(Choice.Path, Choice.SizeKey, Choice.FramesPerSecond);
}

void TVideoExportCommand::Start(const QString& Path, const QString& SizeKey, int FramesPerSecond) {
    if (Running()) return;
    TVideoExportOptions Options;
    Options.MidiPath = FMidiFile.Filename();
    Options.OutPath = Path.toStdString();
    Options.Mode = FSong.VisualMode;
    // A seed of its own, so that the export is the same whatever the window draws meanwhile.
    Options.Seed = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    const TExportSize Size = ExportSizeFor(SizeKey.toStdString(), FView.width(), FView.height());
    Options.Width = Size.Width;
    Options.Height = Size.Height;
    Options.FramesPerSecond = FramesPerSecond;
    // The view's framing at its own size; a set size frames the scene for its own width.
    Options.FocalLength = Size.Key == "view" ? FScene.GLCamera1.FocalLength() : 0;

    FProgressTitle = QStringLiteral("Exporting \"%1\" to \"%2\"")
                         .arg(QString::fromStdString(FSong.SongTitle), QFileInfo(Path).fileName());
    FProgress = new QProgressDialog(FProgressTitle + QLatin1Char('\n'), QStringLiteral("Cancel"), 0,
                                    100, &FWindow);
    FProgress->setObjectName(QStringLiteral("ExportProgress"));
    FProgress->setWindowTitle(QStringLiteral("Export Video"));
    // The window stays usable (the song may play on) while the export runs.
    FProgress->setWindowModality(Qt::NonModal);
    FProgress->setAutoClose(false);
    FProgress->setAutoReset(false);
    FProgress->setMinimumDuration(0);
    // Space is the window's Play: it must not land on Cancel and end the export unseen.
    auto* Cancel = new QPushButton(QStringLiteral("Cancel"), FProgress);
    Cancel->setFocusPolicy(Qt::NoFocus);
    FProgress->setCancelButton(Cancel);
    FProgress->setAttribute(Qt::WA_ShowWithoutActivating);
    FProgress->setValue(0);
    connect(FProgress, &QProgressDialog::canceled, this, [this] { FCancel = true; });
    FProgress->show();

    FCancel = false;
    FWorker = std::thread([this, Options] {
        bool Completed = false;
        QString Error;
        try {
            // Posted only when the line or the per cent changes: a pass reports thousands of
            // times.
            int Shown[3] = {-1, -1, -1};
            const auto Passes = [this, &Shown](TExportPass Pass, int Number, int64_t Done,
                                               int64_t Total) {
                const int Now[3] = {int(Pass), Number, ExportPercent(Done, Total)};
                if (std::equal(Now, Now + 3, Shown)) return;
                std::copy(Now, Now + 3, Shown);
                QMetaObject::invokeMethod(
                    this, [this, P = Now[0], N = Now[1], C = Now[2]] { OnProgress(P, N, C); },
                    Qt::QueuedConnection);
            };
            Completed = !ExportVideo(Options, {}, &FCancel, Passes).Cancelled;
        } catch (const std::exception& E) {
            Error = QString::fromStdString(E.what());
        }
        // Queued, never blocking: the window may be waiting for this thread to end.
        QMetaObject::invokeMethod(
            this,
            [this, Completed, Error] {
                Guarded(&FWindow, [&] { OnFinished(Completed, Error); });
            },
            Qt::QueuedConnection);
    });
}

void TVideoExportCommand::OnProgress(int Pass, int Number, int Percent) {
    if (!FProgress) return;
    FProgress->setLabelText(FProgressTitle + QLatin1Char('\n') +
                            QString::fromStdString(ExportPassText(TExportPass(Pass), Number)));
    FProgress->setValue(Percent);
}

void TVideoExportCommand::OnFinished(bool Completed, const QString& Error) {
    // The worker posts this as its last step, so the join is brief; it also makes Running false
    // again before Finished is emitted. After CancelAndWait the thread is already joined and the
    // dialog dropped, which the two checks allow for.
    if (FWorker.joinable()) FWorker.join();
    if (FProgress) {
        FProgress->deleteLater();
        FProgress = nullptr;
    }
    if (!Error.isEmpty()) QMessageBox::critical(&FWindow, QStringLiteral("Ruvo"), Error);
    emit Finished(Completed, Error);
}

void TVideoExportCommand::CancelAndWait() {
    if (!FWorker.joinable()) return;
    FCancel = true;
    // The worker only posts to this thread and never waits for it, so joining cannot deadlock.
    FWorker.join();
    if (FProgress) {
        FProgress->deleteLater();
        FProgress = nullptr;
    }
}

bool TVideoExportCommand::eventFilter(QObject* Watched, QEvent* Event) {
    // The event is not consumed, so the window still handles its own closing once the worker has
    // ended.
    if (Watched == &FWindow && Event->type() == QEvent::Close) CancelAndWait();
    return QObject::eventFilter(Watched, Event);
}
