#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "devices/MidiBackend.h"

class QActionGroup;
class QMenu;
class QTimer;
class TMidiInput;
class TRuvo1;

// Live MIDI input of the main window: Ruvo's own port "Ruvo", open from start to exit for any
// program to play into; the port chosen in Realtime > MIDI Input, remembered across runs; and
// the ticks that show live notes while no song plays. Sound goes from the MIDI thread to the
// synthesizer; the notes reach the pictures through the window's live stage.
class TLiveMidi : public QObject {
    Q_OBJECT

public:
    explicit TLiveMidi(TRuvo1& Window);
    ~TLiveMidi() override;

    // Live ticks are wanted: a port is chosen, or notes came to Ruvo's own port since Off.
    bool Running() const;
    // A tick of Timer1 while no song plays.
    void Ontimer();

    // Chooses the input by port name: the exact name, or the only port containing it (any
    // letter case); an empty name is Off. Returns why it failed, or an empty string.
    QString SelectInput(const QString& Name);
    // The chosen port, empty when Off.
    QString InputPort() const;

    TMidiBackend Backend() const { return FBackend; }
    TMidiInput* OwnPort() const { return FOwn.get(); }
    TMidiInput* ChosenPort() const { return FChosen.get(); }
    // Shows Message in the banner for a while (the MIDI output uses it too).
    void ShowBannerMessage(const QString& Message);

    QMenu* MidiInput1 = nullptr;

private:
    void OpenOwnPort();
    void FillInputMenu();
    void OwnNotesCame();
    void CheckChosenPort();
    void Changed();

    TRuvo1& FWindow;
    TMidiBackend FBackend = TMidiBackend::None;
    std::unique_ptr<TMidiInput> FOwn;
    std::unique_ptr<TMidiInput> FChosen;
    bool FOwnNotesCame = false;
    QActionGroup* FInputGroup = nullptr;
    QTimer* FPortWatch = nullptr;
};
