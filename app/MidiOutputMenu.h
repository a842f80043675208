#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QActionGroup;
class QMenu;
class QTimer;
class TMidiOutputPlayer;
class TMidiOutputPort;
class TRuvo1;

// Realtime > MIDI Output: the built-in synthesizer, or a port of the machine that songs are
// sent to instead (an external synthesizer); remembered across runs. Owns the sequencer for
// the port while it is chosen.
class TMidiOutputMenu : public QObject {
    Q_OBJECT

public:
    explicit TMidiOutputMenu(TRuvo1& Window);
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

    TRuvo1& FWindow;
    std::unique_ptr<TMidiOutputPort> FPort;
    std::unique_ptr<TMidiOutputPlayer> FPlayer;
    QActionGroup* FGroup = nullptr;
    QTimer* FPortWatch = nullptr;
};
