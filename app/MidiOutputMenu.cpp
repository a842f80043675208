/*
 * Switches song playback between the built-in synthesizer and a MIDI port, and rebuilds the
 * submenu that picks between them. SelectOutput opens the port, builds a player on it and hands
 * that player to the window's sequencer; for the built-in synthesizer it hands over nullptr. FPort
 * and FPlayer are set and cleared together, and a null FPort is what OutputPort, Changed and
 * GiveUpIfGone take as "built-in". While a port is held, a timer calls GiveUpIfGone every second.
 * The sequencer is given a plain pointer, so it is switched over before the old player is
 * destroyed.
 */
#include "app/MidiOutputMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>

#include "app/LiveMidi.h"
#include "app/MainForm.h"
#include "app/PortMenuItem.h"
#include "app/Settings.h"
#include "devices/MidiOutputPlayer.h"
#include "devices/MidiOutputPort.h"
#include "devices/RuvoPorts.h"

namespace {

constexpr int kPortWatchMs = 1000;  // how soon an unplugged synthesizer is noticed

}  // namespace

TMidiOutputMenu::TMidiOutputMenu(TRuvo1& Window) : FWindow(Window) {
    MidiOutput1 = Window.Realtime1->addMenu(QStringLiteral("MIDI Output"));
    MidiOutput1->setObjectName(QStringLiteral("MidiOutput1"));
    connect(MidiOutput1, &QMenu::aboutToShow, this, &TMidiOutputMenu::FillMenu);
    FPortWatch = new QTimer(this);
    FPortWatch->setInterval(kPortWatchMs);
    connect(FPortWatch, &QTimer::timeout, this, &TMidiOutputMenu::GiveUpIfGone);

    const QString Remembered = RememberedMidiOutput();
    // A synthesizer that is not there now leaves the built-in one, without a word at start-up.
    const TMidiBackend Backend = Window.LiveMidi->Backend();
    if (!Remembered.isEmpty() && Backend != TMidiBackend::None) {
        const std::vector<std::string> Ports = ListMidiDestinations(Backend);
        // Compared exactly, since SelectOutput would also accept a port that merely contains the
        // remembered name.
        if (std::find(Ports.begin(), Ports.end(), Remembered.toStdString()) != Ports.end())
            SelectOutput(Remembered);
    }
}

TMidiOutputMenu::~TMidiOutputMenu() {
    // Runs before the members are destroyed, so the sequencer detaches while FPlayer and FPort
    // still exist.
    FWindow.Sequencer.Detach();
}

QString TMidiOutputMenu::OutputPort() const {
    return FPort ? QString::fromStdString(FPort->Destination()) : QString();
}

QString TMidiOutputMenu::SelectOutput(const QString& Name) {
    // The song stops as with Stop, so that the menu's commands match the sequencer's state.
    if (FWindow.Stop1->isEnabled()) FWindow.StopClick();
    if (Name.isEmpty()) {
        // The order matters: the sequencer leaves the player, then the player goes, then the port
        // it was built on.
        FWindow.Sequencer.Use(nullptr);
        FPlayer.reset();
        FPort.reset();
        Changed();
        RememberMidiOutput(QString());
        return {};
    }
    const TMidiBackend Backend = FWindow.LiveMidi->Backend();
    if (Backend == TMidiBackend::None) return QString::fromStdString(MidiUnavailableText());
    const std::vector<std::string> Ports = ListMidiDestinations(Backend);
    const std::string Port = MatchPortName(Ports, Name.toStdString());
    if (Port.empty())
        return QStringLiteral("No single MIDI output port matches \"%1\"").arg(Name);
    try {
        // Built in locals, so that an exception here leaves the members and the remembered choice
        // as they were; the song stays stopped.
        std::unique_ptr<TMidiOutputPort> NewPort =
            TMidiOutputPort::Open(Backend, kOutputClient, Port);
        auto NewPlayer = std::make_unique<TMidiOutputPlayer>(*NewPort);
        FWindow.Sequencer.Use(NewPlayer.get());
        // The previous port's sequencer goes only once it no longer plays.
        FPlayer = std::move(NewPlayer);
        // Assigned after FPlayer, because the old player refers to the old port.
        FPort = std::move(NewPort);
    } catch (const std::exception& E) {
        return QString::fromStdString(E.what());
    }
    Changed();
    // Keeps the full name that matched, not the fragment passed in, so the constructor's exact
    // comparison can find it next time.
    RememberMidiOutput(QString::fromStdString(Port));
    return {};
}

void TMidiOutputMenu::Changed() {
    if (FPort)
        FPortWatch->start();
    else
        FPortWatch->stop();
}

bool TMidiOutputMenu::GiveUpIfGone() {
    if (!FPort || !FPort->Gone()) return false;
    // Copied now, since OutputPort returns an empty name once FPort is reset.
    const QString Gone = OutputPort();
    if (FWindow.Stop1->isEnabled()) FWindow.StopClick();
    // The song goes over to the built-in synthesizer, stopped where it was.
    FWindow.Sequencer.Use(nullptr);
    FPlayer.reset();
    FPort.reset();
    Changed();
    // Short enough for the banner; the menu shows the built-in synthesizer chosen.
    FWindow.LiveMidi->ShowBannerMessage(QStringLiteral("MIDI output \"%1\" is gone").arg(Gone));
    return true;
}

void TMidiOutputMenu::FillMenu() {
    MidiOutput1->clear();
    // Clearing the menu does not remove the group, which would otherwise pile up as a child of the
    // menu with each opening.
    delete FGroup;
    FGroup = new QActionGroup(MidiOutput1);
    const QString Chosen = OutputPort();
    // Port is captured by value in the item's action, which runs after FillMenu has returned. With
    // no port open, Chosen is empty and equals the built-in item's empty Port, so that item is
    // checked.
    auto Add = [this, &Chosen](const QString& Caption, const QString& Port) {
        AddPortMenuItem(MidiOutput1, FGroup, Caption, Port == Chosen, &FWindow,
                        [this, Port] { return SelectOutput(Port); });
    };
    Add(QStringLiteral("Built-in synthesizer"), QString());
    const TMidiBackend Backend = FWindow.LiveMidi->Backend();
    if (Backend == TMidiBackend::None) {
        MidiOutput1->addAction(QString::fromStdString(MidiUnavailableText()))->setEnabled(false);
        return;
    }
    for (const std::string& Name : ListMidiDestinations(Backend))
        Add(QString::fromStdString(Name), QString::fromStdString(Name));
}
