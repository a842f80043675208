/*
 * Lets the user send songs to a MIDI port or to the built-in synthesizer, and stores the choice in
 * the settings. The constructor restores a stored port, later choices go through SelectOutput, and
 * a timer polls for a port that has disappeared. The router holds the current port, so the menu's
 * check mark and the port watch both follow it; an empty name stands for the built-in synthesizer.
 */
#include "app/MidiOutputMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "app/ErrorGuard.h"
#include "app/MessageBanner.h"
#include "app/PortMenuItem.h"
#include "app/Settings.h"
#include "devices/MidiSystem.h"
#include "devices/OutputRouter.h"

namespace {

constexpr int kPortWatchMs = 1000;  // how soon an unplugged synthesizer is noticed

}  // namespace

TMidiOutputMenu::TMidiOutputMenu(QMenu& Realtime, QWidget& Window, TMidiSystem& Midi,
                                 TOutputRouter& Output, TMessageBanner& Banner,
                                 std::function<void()> StopSong)
    : FWindow(Window),
      FMidi(Midi),
      FOutput(Output),
      FBanner(Banner),
      FStopSong(std::move(StopSong)) {
    MidiOutput1 = Realtime.addMenu(QStringLiteral("MIDI Output"));
    MidiOutput1->setObjectName(QStringLiteral("MidiOutput1"));
    connect(MidiOutput1, &QMenu::aboutToShow, this,
            [this] { Guarded(&FWindow, [this] { FillMenu(); }); });
    FPortWatch = new QTimer(this);
    FPortWatch->setInterval(kPortWatchMs);
    connect(FPortWatch, &QTimer::timeout, this,
            [this] { Guarded(&FWindow, [this] { GiveUpIfGone(); }); });

    const QString Remembered = RememberedMidiOutput();
    // A synthesizer that is not there now leaves the built-in one, without a word at start-up.
    const TMidiBackend Backend = FMidi.Backend();
    if (!Remembered.isEmpty() && Backend != TMidiBackend::None) {
        const std::vector<std::string> Ports = ListMidiDestinations(Backend);
        // SelectOutput calls StopSong even from here, so that callback must already work while
        // this object is being constructed.
        if (std::find(Ports.begin(), Ports.end(), Remembered.toStdString()) != Ports.end())
            SelectOutput(Remembered);
    }
}

TMidiOutputMenu::~TMidiOutputMenu() = default;

QString TMidiOutputMenu::OutputPort() const {
    return QString::fromStdString(FOutput.Port());
}

// Returns an error text, or an empty string on success. The song stays stopped even when the
// choice then fails.
QString TMidiOutputMenu::SelectOutput(const QString& Name) {
    // The song stops as with Stop, so that the menu's commands match the sequencer's state.
    FStopSong();
    if (Name.isEmpty()) {
        FOutput.UseBuiltIn();
        Changed();
        RememberMidiOutput(QString());
        return {};
    }
    const TMidiBackend Backend = FMidi.Backend();
    if (Backend == TMidiBackend::None) return QString::fromStdString(MidiUnavailableText());
    const std::vector<std::string> Ports = ListMidiDestinations(Backend);
    const std::string Port = MatchPortName(Ports, Name.toStdString());
    if (Port.empty())
        return QStringLiteral("No single MIDI output port matches \"%1\"").arg(Name);
    try {
        FOutput.UsePort(Backend, Port);
    } catch (const std::exception& E) {
        // Leaving here skips Changed and RememberMidiOutput, so a port that fails to open never
        // replaces the stored choice.
        return QString::fromStdString(E.what());
    }
    Changed();
    // Stores the matched port's name rather than Name, because the constructor looks for an exact
    // entry in the port list.
    RememberMidiOutput(QString::fromStdString(Port));
    return {};
}

// Call after every switch of the router: the watch runs only while a port is in use.
void TMidiOutputMenu::Changed() {
    if (!FOutput.Port().empty())
        FPortWatch->start();
    else
        FPortWatch->stop();
}

bool TMidiOutputMenu::GiveUpIfGone() {
    if (!FOutput.PortGone()) return false;
    // Read before UseBuiltIn, since the message needs the name of the port being left.
    const QString Gone = OutputPort();
    FStopSong();
    // The song goes over to the built-in synthesizer, stopped where it was.
    FOutput.UseBuiltIn();
    // The stored choice is left alone, so the lost port is selected again at the next start if it
    // is back.
    Changed();
    // Short enough for the banner; the menu shows the built-in synthesizer chosen.
    FBanner.ShowMessage(QStringLiteral("MIDI output \"%1\" is gone").arg(Gone));
    return true;
}

void TMidiOutputMenu::FillMenu() {
    MidiOutput1->clear();
    // The group is a child of the menu, not one of its actions, so clear() does not remove it.
    delete FGroup;
    FGroup = new QActionGroup(MidiOutput1);
    const QString Chosen = OutputPort();
    auto Add = [this, &Chosen](const QString& Caption, const QString& Port) {
        // Port is captured by value because the handler runs long after this loop has ended.
        AddPortMenuItem(MidiOutput1, FGroup, Caption, Port == Chosen, &FWindow,
                        [this, Port] { return SelectOutput(Port); });
    };
    Add(QStringLiteral("Built-in synthesizer"), QString());
    const TMidiBackend Backend = FMidi.Backend();
    if (Backend == TMidiBackend::None) {
        MidiOutput1->addAction(QString::fromStdString(MidiUnavailableText()))->setEnabled(false);
        return;
    }
    for (const std::string& Name : ListMidiDestinations(Backend))
        Add(QString::fromStdString(Name), QString::fromStdString(Name));
}
