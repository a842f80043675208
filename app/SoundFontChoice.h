#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QFileDialog;
class QMenu;
class QWidget;
class TOutputRouter;

// Realtime ▸ SoundFont…: picks a SoundFont file, has the sequencer load it in the background,
// tells the user when a file does not load (the SoundFont in use then stays), and remembers
// the chosen one for the next runs.
class TSoundFontChoice : public QObject {
    Q_OBJECT

public:
    TSoundFontChoice(QWidget* Window, QMenu* Menu, TOutputRouter& Output);

    // Has the sequencer load Path; once it has loaded it is used, and kept for the next runs
    // when Remember is set.
    void Load(const QString& Path, bool Remember);
    bool Loading() const { return FLoading; }
    // The SoundFont chosen in this run that loaded, or an empty string for the default one.
    QString Current() const { return FCurrent; }

    std::unique_ptr<QFileDialog> CreateDialog();
    QAction* Item = nullptr;

private:
    void Choose();
    void Loaded(const QString& Path, bool Remember, const QString& Error);

    QWidget* FWindow;
    TOutputRouter& FOutput;
    bool FLoading = false;
    int FRequest = 0;  // the latest Load
    QString FCurrent;
};
