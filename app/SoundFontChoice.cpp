/*
 * Lets the user pick a SoundFont and switches to it once it has loaded. Control runs from the menu
 * item through Choose to Load; the answer comes on the loading thread and is queued to Loaded on
 * the GUI thread. FRequest numbers the loads, so that only the latest one's answer takes effect.
 */
#include "app/SoundFontChoice.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <stdexcept>

#include "app/ErrorGuard.h"
#include "app/Settings.h"
#include "devices/OutputRouter.h"

TSoundFontChoice::TSoundFontChoice(QWidget* Window, QMenu* Menu, TOutputRouter& Output)
    : QObject(Window), FWindow(Window), FOutput(Output) {
    Item = Menu->addAction(QStringLiteral("SoundFont…"));
    Item->setObjectName(QStringLiteral("SoundFont1"));
    connect(Item, &QAction::triggered, this, [this] { Guarded(FWindow, [this] { Choose(); }); });
}

std::unique_ptr<QFileDialog> TSoundFontChoice::CreateDialog() {
    auto Dialog = std::make_unique<QFileDialog>(FWindow);
    Dialog->setObjectName(QStringLiteral("SoundFontDialog"));
    Dialog->setWindowTitle(QStringLiteral("SoundFont"));
    Dialog->setFileMode(QFileDialog::ExistingFile);
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setNameFilters(
        {QStringLiteral("SoundFonts (*.sf2 *.sf3)"), QStringLiteral("All files (*)")});
    // Without the case-sensitive flag, a file named PIANO.SF2 matches *.sf2 too.
    Dialog->setFilter(Dialog->filter() & ~QDir::CaseSensitive);
    // Where the SoundFont in use lies; Debian's General MIDI SoundFonts for the default one.
    const QString Chosen = FCurrent.isEmpty() ? RememberedSoundFont() : FCurrent;
    const QString Folder = Chosen.isEmpty() ? QStringLiteral("/usr/share/sounds/sf2")
                                            : QFileInfo(Chosen).absolutePath();
    Dialog->setDirectory(QFileInfo(Folder).isDir() ? Folder : QDir::homePath());
    return Dialog;
}

void TSoundFontChoice::Choose() {
    std::unique_ptr<QFileDialog> Dialog = CreateDialog();
    if (Dialog->exec() != QDialog::Accepted || Dialog->selectedFiles().isEmpty()) return;
    Load(Dialog->selectedFiles().constFirst(), true);
}

void TSoundFontChoice::Load(const QString& Path, bool Remember) {
    FLoading = true;
    const int Request = ++FRequest;
    // Captured by value, since Load has returned by the time the answer comes. If a second Load
    // raises FRequest to 2, the answer to request 1 is dropped and FLoading stays true until the
    // second one's arrives.
    FOutput.ChangeSoundFont(Path.toStdString(), [=, this](const std::string& Error) {
        // From the loading thread: the rest belongs to the GUI thread.
        QMetaObject::invokeMethod(
            this,
            [=, this, Error = QString::fromStdString(Error)] {
                // A later choice replaced this one before the answer came.
                if (Request == FRequest) Loaded(Path, Remember, Error);
            },
            Qt::QueuedConnection);
    });
}

void TSoundFontChoice::Loaded(const QString& Path, bool Remember, const QString& Error) {
    FLoading = false;
    Guarded(FWindow, [&] {
        // Thrown so that Guarded handles it; the lines below are then skipped, leaving FCurrent
        // and the remembered path as they were.
        if (!Error.isEmpty()) throw std::runtime_error(Error.toStdString());
        FOutput.UseLoadedSoundFont();
        FCurrent = Path;
        if (Remember) RememberSoundFont(Path);
    });
}
