#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

class QAction;
class QMenu;
class QProgressDialog;
class QWidget;
class TGLScene;
class TMidiFile;
struct TSongState;

// File > Export Video...: asks for a file name, picture size, frame rate and format, then
// exports the loaded song in the present visualisation. The export runs on a worker thread with its
// own offscreen context, scene and seeded generator, so the window stays responsive and may keep
// playing; a progress dialog can cancel it, and closing the window cancels it. Owned by the window.
class TVideoExportCommand : public QObject {
    Q_OBJECT

public:
    // Adds the item to Menu, which shows it enabled while a song is loaded. The export takes
    // the song, its mode and title from Song and MidiFile, its size from View and its camera
    // from Scene; it is a child of Window, over which its dialogs show, and ends with it.
    TVideoExportCommand(QWidget& Window, QMenu& Menu, const TSongState& Song,
                        const TMidiFile& MidiFile, const QWidget& View, TGLScene& Scene);
    ~TVideoExportCommand() override;

    QAction* Action() const { return FAction; }
    // Exports to Path without asking (the menu item asks first), at the size of SizeKey (one
    // of ExportSizes(), the view's by default).
    void Start(const QString& Path, const QString& SizeKey = {}, int FramesPerSecond = 10);
    bool Running() const { return FWorker.joinable(); }
    // Stops a running export between two frames and waits for its thread; no file is left.
    void CancelAndWait();
    QProgressDialog* Progress() const { return FProgress; }

signals:
    // After the worker has ended: Error is empty when the file is complete or the export was
    // cancelled.
    void Finished(bool Completed, const QString& Error);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Ask();
    void OnProgress(int Pass, int Number, int Percent);
    void OnFinished(bool Completed, const QString& Error);

    QWidget& FWindow;
    const TSongState& FSong;
    const TMidiFile& FMidiFile;
    const QWidget& FView;
    TGLScene& FScene;
    QAction* FAction;
    QProgressDialog* FProgress = nullptr;
    QString FProgressTitle;  // the progress dialog's first line
    std::thread FWorker;
    std::atomic<bool> FCancel{false};
};
