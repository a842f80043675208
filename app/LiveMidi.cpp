/*
 * Keeps up to two MIDI inputs open, the program's own port and one chosen by name, and plays what
 * arrives on either through the output router. Each input also has a note queue, which the live
 * stage reads on ticks that come through Ontimer. Opening, choosing, losing or switching off an
 * input ends in Changed, which hands the stage the present queues, starts or stops the watch on
 * the chosen port and tells the window to look at Running() again.
 */
#include "app/LiveMidi.h"

#include <QActionGroup>
#include <QMenu>
#include <QTimer>

#include "app/ErrorGuard.h"
#include "app/MessageBanner.h"
#include "app/PortMenuItem.h"
#include "app/Settings.h"
#include "devices/MidiDeviceError.h"
#include "devices/MidiInput.h"
#include "devices/MidiSystem.h"
#include "devices/OutputRouter.h"
#include "devices/RuvoPorts.h"
#include "live/LiveStage.h"

namespace {

constexpr int kPortWatchMs = 1000;  // how soon an unplugged keyboard is noticed

QString ListText(const std::vector<std::string>& Names) {
    QStringList List;
    for (const std::string& Name : Names) List << QString::fromStdString(Name);
    return List.isEmpty() ? QStringLiteral("none") : List.join(QStringLiteral(", "));
}

}  // namespace

TLiveMidi::TLiveMidi(QMenu& Realtime, QWidget& Window, TMidiSystem& Midi, TOutputRouter& Output,
                     TLiveStage& Stage, TMessageBanner& Banner, std::function<void()> TicksChanged)
    : FWindow(Window),
      FMidi(Midi),
      FOutput(Output),
      FStage(Stage),
      FBanner(Banner),
      FTicksChanged(std::move(TicksChanged)) {
    MidiInput1 = Realtime.addMenu(QStringLiteral("MIDI Input"));
    MidiInput1->setObjectName(QStringLiteral("MidiInput1"));
    // The machine's ports come and go: list them afresh each time the menu opens.
    connect(MidiInput1, &QMenu::aboutToShow, this,
            [this] { Guarded(&FWindow, [this] { FillInputMenu(); }); });
    FPortWatch = new QTimer(this);
    FPortWatch->setInterval(kPortWatchMs);
    connect(FPortWatch, &QTimer::timeout, this,
            [this] { Guarded(&FWindow, [this] { CheckChosenPort(); }); });

    OpenOwnPort();
    const QString Remembered = RememberedMidiInput();
    // A remembered keyboard that is not plugged in now is not an error at start-up.
    if (!Remembered.isEmpty() && Backend() != TMidiBackend::None) {
        const std::vector<std::string> Sources = ListMidiSources(Backend());
        const std::string Name = Remembered.toStdString();
        if (std::find(Sources.begin(), Sources.end(), Name) != Sources.end())
            SelectInput(Remembered);
    }
}

TLiveMidi::~TLiveMidi() = default;

TMidiBackend TLiveMidi::Backend() const {
    return FMidi.Backend();
}

void TLiveMidi::OpenOwnPort() {
    // A port that is already open is kept, so the menu may call this again after MIDI has been
    // found.
    if (Backend() == TMidiBackend::None || FOwn) return;
    // The callback captures the router and not this object, so a note played on the MIDI thread
    // touches none of the members here.
    TOutputRouter& Output = FOutput;
    try {
        FOwn = TMidiInput::OpenOwnPort(
            Backend(), kOwnPortClient, kOwnPortName,
            [&Output](uint8_t S, uint8_t D1, uint8_t D2) { Output.PlayLive(S, D1, D2); });
    } catch (const EMidiDeviceError&) {
        // The system went away since it was found; the menu says MIDI is unavailable.
        FMidi.Lost();
        return;
    }
    // Runs on the MIDI thread: only posts to the GUI thread, once per arming.
    FOwn->Wake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { Guarded(&FWindow, [this] { OwnNotesCame(); }); },
            Qt::QueuedConnection);
    };
    // Armed after Wake is set, so that the call an arming gives has a function to reach.
    FOwn->Arm();
    Changed();
}

bool TLiveMidi::Running() const {
    return FChosen || FOwnNotesCame;
}

void TLiveMidi::Ontimer() {
    FStage.LiveTick();
}

void TLiveMidi::OwnNotesCame() {
    // Stays set until Off is chosen, so Running() holds from the first note on the own port even
    // with no port chosen.
    FOwnNotesCame = true;
    Changed();
}

QString TLiveMidi::InputPort() const {
    return FChosen ? QString::fromStdString(FChosen->Source()) : QString();
}

QString TLiveMidi::SelectInput(const QString& Name) {
    if (Name.isEmpty()) {
        // Off closes the chosen port but not the own one. Clearing the flag and arming again lets
        // the next note on the own port start the live ticks anew.
        FChosen.reset();
        FOwnNotesCame = false;
        if (FOwn) FOwn->Arm();
        RememberMidiInput(QString());
        Changed();
        return {};
    }
    if (Backend() == TMidiBackend::None)
        return QString::fromStdString(MidiUnavailableText());
    const std::vector<std::string> Sources = ListMidiSources(Backend());
    // Nothing has been closed yet, so a name that matches no single port leaves the present input
    // running.
    const std::string Port = MatchPortName(Sources, Name.toStdString());
    if (Port.empty())
        return QStringLiteral("No single MIDI input port matches \"%1\"; the ports are: %2")
            .arg(Name, ListText(Sources));
    // The old connection goes before the new one is made. If connecting then fails, input is off,
    // while the remembered name stays as it was.
    FChosen.reset();
    TOutputRouter& Output = FOutput;
    try {
        FChosen = TMidiInput::Connect(
            Backend(), kInputClient, Port,
            [&Output](uint8_t S, uint8_t D1, uint8_t D2) { Output.PlayLive(S, D1, D2); });
    } catch (const EMidiDeviceError& E) {
        Changed();
        return QString::fromStdString(E.what());
    }
    // The full port name is stored, not the part that was asked for, because the constructor looks
    // for an exact match at the next start.
    RememberMidiInput(QString::fromStdString(Port));
    Changed();
    return {};
}

void TLiveMidi::Changed() {
    // The stage is given plain pointers to queues that belong to FOwn and FChosen, so replacing
    // either must be followed by a call here. The own port comes first, and with neither open the
    // list is empty.
    std::vector<TLiveNoteQueue*> Sources;
    if (FOwn) Sources.push_back(&FOwn->Queue());
    if (FChosen) Sources.push_back(&FChosen->Queue());
    FStage.SetSources(std::move(Sources));
    if (FChosen)
        FPortWatch->start();
    else
        FPortWatch->stop();
    if (FTicksChanged) FTicksChanged();
}

void TLiveMidi::CheckChosenPort() {
    if (!FChosen) return;
    const std::vector<std::string> Sources = ListMidiSources(Backend());
    if (std::find(Sources.begin(), Sources.end(), FChosen->Source()) != Sources.end()) return;
    // Copied before the reset, as the name is read from the input that the reset destroys.
    const QString Gone = QString::fromStdString(FChosen->Source());
    // Off, but the choice stays remembered: the keyboard is wanted when it is back.
    FChosen.reset();
    Changed();
    FBanner.ShowMessage(QStringLiteral("MIDI input \"%1\" is gone; live input is off").arg(Gone));
}

void TLiveMidi::FillInputMenu() {
    MidiInput1->clear();
    // The menu is filled afresh at every opening; without this the old groups would pile up as
    // children of the menu. On the first opening the pointer is null and nothing happens.
    delete FInputGroup;
    FInputGroup = new QActionGroup(MidiInput1);
    if (Backend() == TMidiBackend::None) {
        // A JACK server started since may have made MIDI available.
        FMidi.Find();
        OpenOwnPort();
    }
    if (Backend() == TMidiBackend::None) {
        MidiInput1->addAction(QString::fromStdString(MidiUnavailableText()))->setEnabled(false);
        return;
    }
    const QString Chosen = InputPort();
    auto Add = [this, &Chosen](const QString& Caption, const QString& Port) {
        AddPortMenuItem(MidiInput1, FInputGroup, Caption, Port == Chosen, &FWindow,
                        [this, Port] { return SelectInput(Port); });
    };
    // Off carries an empty port name, which equals InputPort() while nothing is chosen, and so
    // gets the tick.
    Add(QStringLiteral("Off"), QString());
    for (const std::string& Name : ListMidiSources(Backend()))
        Add(QString::fromStdString(Name), QString::fromStdString(Name));
}
