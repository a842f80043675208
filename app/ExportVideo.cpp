#include "app/ExportVideo.h"

#include <QAction>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <chrono>
#include <exception>

#include "app/ErrorGuard.h"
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
    CancelAndWait();
}

void TVideoExportCommand::Ask() {
    if (!FSong.FileLoaded || Running()) return;
    QFileDialog Dialog(&FWindow, QStringLiteral("Export Video"));
    Dialog.setObjectName(QStringLiteral("ExportDialog"));
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setOption(QFileDialog::DontUseNativeDialog);
    Dialog.setNameFilters(
        {QStringLiteral("MP4 video (*.mp4)"), QStringLiteral("WebM video (*.webm)")});
    Dialog.setDefaultSuffix(QStringLiteral("mp4"));
    connect(&Dialog, &QFileDialog::filterSelected, &Dialog, [&Dialog](const QString& Filter) {
        Dialog.setDefaultSuffix(Filter.contains(QStringLiteral("webm")) ? QStringLiteral("webm")
                                                                        : QStringLiteral("mp4"));
    });
    const QFileInfo Song(QString::fromStdString(FMidiFile.Filename()));
    Dialog.selectFile(Song.completeBaseName() + QStringLiteral(".mp4"));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return;
    Start(Dialog.selectedFiles().constFirst());
}

void TVideoExportCommand::Start(const QString& Path) {
    if (Running()) return;
    TVideoExportOptions Options;
    Options.MidiPath = FMidiFile.Filename();
    Options.OutPath = Path.toStdString();
    Options.Mode = FSong.VisualMode;
    // A seed of its own, so that the export is the same whatever the window draws meanwhile.
    Options.Seed = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    Options.Width = FView.width();
    Options.Height = FView.height();
    Options.FocalLength = FScene.GLCamera1.FocalLength();

    FProgress = new QProgressDialog(
        QStringLiteral("Exporting \"%1\" to \"%2\"")
            .arg(QString::fromStdString(FSong.SongTitle), QFileInfo(Path).fileName()),
        QStringLiteral("Cancel"), 0, 100, &FWindow);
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
            const auto Progress = [this](int32_t Done, int32_t Total) {
                QMetaObject::invokeMethod(
                    this, [this, Done, Total] { OnProgress(Done, Total); }, Qt::QueuedConnection);
            };
            Completed = !ExportVideo(Options, Progress, &FCancel).Cancelled;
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

void TVideoExportCommand::OnProgress(int Done, int Total) {
    if (FProgress && Total > 0) FProgress->setValue(int(int64_t(Done) * 100 / Total));
}

void TVideoExportCommand::OnFinished(bool Completed, const QString& Error) {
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
    if (Watched == &FWindow && Event->type() == QEvent::Close) CancelAndWait();
    return QObject::eventFilter(Watched, Event);
}
