#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QActionGroup;
class QMenu;
class QTimer;
class QWidget;
class TMessageBanner;
class TMidiSystem;
class TOutputRouter;

// Realtime > MIDI Output: the built-in synthesizer, or a port of the machine that songs are
// sent to instead (an external synthesizer); remembered across runs. The router does the
// switching; this menu chooses, watches the chosen port and says when it has gone.
class TMidiOutputMenu : public QObject {
    Q_OBJECT

public:
    // Adds the menu to Realtime; errors show over Window. StopSong stops a playing song as
    // Stop does (and does nothing when none plays).
    TMidiOutputMenu(QMenu& Realtime, QWidget& Window, TMidiSystem& Midi, TOutputRouter& Output,
                    TMessageBanner& Banner, std::function<void()> StopSong);
    ~TMidiOutputMenu() override;

    // Sends songs to the port Name (exact, or the only port containing it); empty for the
    // built-in synthesizer. A playing song is stopped first. Returns why it failed, or an
    // empty string.
    QString SelectOutput(const QString& Name);
    // The chosen port, empty for the built-in synthesizer.
    QString OutputPort() const;
    // When the chosen port has gone (unplugged, its program ended): stops the song, goes back
    // to the built-in synthesizer for this run (the choice stays remembered for when the port
    // is back) and says so in the banner. Returns whether it had gone.
    bool GiveUpIfGone();

    QMenu* MidiOutput1 = nullptr;

private:
    void FillMenu();
    void Changed();

    QWidget& FWindow;
    TMidiSystem& FMidi;
    TOutputRouter& FOutput;
    TMessageBanner& FBanner;
    std::function<void()> FStopSong;
    QActionGroup* FGroup = nullptr;
    QTimer* FPortWatch = nullptr;
};
