#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "devices/MidiBackend.h"

class QActionGroup;
class QMenu;
class QTimer;
class QWidget;
class TLiveStage;
class TMessageBanner;
class TMidiInput;
class TMidiSystem;
class TOutputRouter;

// Live MIDI input of the main window: Ruvo's own port "Ruvo", open from start to exit for any
// program to play into; the port chosen in Realtime > MIDI Input, remembered across runs; and
// the ticks that show live notes while no song plays. Sound goes from the MIDI thread through
// the output router; the notes reach the pictures through the live stage.
class TLiveMidi : public QObject {
    Q_OBJECT

public:
    // Adds Realtime > MIDI Input to Realtime; errors show over Window. TicksChanged is called
    // whenever Running() may have changed.
    TLiveMidi(QMenu& Realtime, QWidget& Window, TMidiSystem& Midi, TOutputRouter& Output,
              TLiveStage& Stage, TMessageBanner& Banner, std::function<void()> TicksChanged);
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

    TMidiBackend Backend() const;
    TMidiInput* OwnPort() const { return FOwn.get(); }
    TMidiInput* ChosenPort() const { return FChosen.get(); }

    QMenu* MidiInput1 = nullptr;

private:
    void OpenOwnPort();
    void FillInputMenu();
    void OwnNotesCame();
    void CheckChosenPort();
    void Changed();

    QWidget& FWindow;
    TMidiSystem& FMidi;
    TOutputRouter& FOutput;
    TLiveStage& FStage;
    TMessageBanner& FBanner;
    std::function<void()> FTicksChanged;
    std::unique_ptr<TMidiInput> FOwn;
    std::unique_ptr<TMidiInput> FChosen;
    bool FOwnNotesCame = false;
    QActionGroup* FInputGroup = nullptr;
    QTimer* FPortWatch = nullptr;
};
