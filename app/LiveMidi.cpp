/*
 * Takes notes from up to two MIDI inputs, Ruvo's own port and a chosen one, and sends each
 * straight to the player while their queues go to the live stage for drawing. After an input is
 * opened, chosen or dropped, Changed hands over the new queues, switches the port watch and lets
 * the window decide about its timer. Choosing goes through SelectInput, from the menu, from the
 * remembered setting or by name. The window must have its Realtime menu and banner before this
 * object is built.
 */
#include "app/LiveMidi.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "app/MainForm.h"
#include "app/PortMenuItem.h"
#include "app/Settings.h"
#include "devices/MidiDeviceError.h"
#include "devices/MidiInput.h"
#include "devices/RuvoPorts.h"

namespace {

constexpr int kPortWatchMs = 1000;  // how soon an unplugged keyboard is noticed
constexpr int kBannerMessageMs = 5000;

QString ListText(const std::vector<std::string>& Names) {
    QStringList List;
    for (const std::string& Name : Names) List << QString::fromStdString(Name);
    return List.isEmpty() ? QStringLiteral("none") : List.join(QStringLiteral(", "));
}

}  // namespace

TLiveMidi::TLiveMidi(TRuvo1& Window) : FWindow(Window) {
    MidiInput1 = Window.Realtime1->addMenu(QStringLiteral("MIDI Input"));
    MidiInput1->setObjectName(QStringLiteral("MidiInput1"));
    // The machine's ports come and go: list them afresh each time the menu opens.
    connect(MidiInput1, &QMenu::aboutToShow, this, &TLiveMidi::FillInputMenu);
    FPortWatch = new QTimer(this);
    FPortWatch->setInterval(kPortWatchMs);
    connect(FPortWatch, &QTimer::timeout, this, &TLiveMidi::CheckChosenPort);

    FBackend = FindMidiBackend();
    OpenOwnPort();
    const QString Remembered = RememberedMidiInput();
    // A remembered keyboard that is not plugged in now is not an error at start-up.
    if (!Remembered.isEmpty() && FBackend != TMidiBackend::None) {
        const std::vector<std::string> Sources = ListMidiSources(FBackend);
        const std::string Name = Remembered.toStdString();
        // Compared exactly, without SelectInput's partial matching, so a missing keyboard is not
        // replaced by another port with a similar name.
        if (std::find(Sources.begin(), Sources.end(), Name) != Sources.end())
            SelectInput(Remembered);
    }
}

// Defined here because the header only forward-declares TMidiInput, and unique_ptr needs the
// complete type to delete it.
TLiveMidi::~TLiveMidi() = default;

void TLiveMidi::OpenOwnPort() {
    // An own port that is already open is kept, so FillInputMenu can call this again after finding
    // a backend.
    if (FBackend == TMidiBackend::None || FOwn) return;
    // The callback keeps a reference to the player, so the inputs must go first; the window
    // declares LiveMidi after MediaPlayer1 for that.
    TMediaPlayer& Player = FWindow.MediaPlayer1;
    try {
        FOwn = TMidiInput::OpenOwnPort(
            FBackend, kOwnPortClient, kOwnPortName,
            [&Player](uint8_t S, uint8_t D1, uint8_t D2) { Player.PlayLive(S, D1, D2); });
    } catch (const EMidiDeviceError&) {
        // The system went away since it was found; the menu says MIDI is unavailable.
        FBackend = TMidiBackend::None;
        return;
    }
    // Runs on the MIDI thread: only posts to the GUI thread, once per arming.
    FOwn->Wake = [this] {
        QMetaObject::invokeMethod(this, &TLiveMidi::OwnNotesCame, Qt::QueuedConnection);
    };
    // Armed after Wake is set, so that the first note already has something to call.
    FOwn->Arm();
    Changed();
}

// The own port being open is not enough: without a chosen port, ticks are wanted only once a note
// has come, and until Off is chosen.
bool TLiveMidi::Running() const {
    return FChosen || FOwnNotesCame;
}

void TLiveMidi::Ontimer() {
    FWindow.LiveStage.LiveTick();
}

void TLiveMidi::OwnNotesCame() {
    FOwnNotesCame = true;
    Changed();
}

QString TLiveMidi::InputPort() const {
    return FChosen ? QString::fromStdString(FChosen->Source()) : QString();
}

// A failure before the old input is closed leaves that input playing; a failure to connect leaves
// none. In both cases the remembered choice is unchanged.
QString TLiveMidi::SelectInput(const QString& Name) {
    if (Name.isEmpty()) {
        FChosen.reset();
        FOwnNotesCame = false;
        // Off leaves the own port open. Arming it again lets its next note call OwnNotesCame and
        // bring the ticks back.
        if (FOwn) FOwn->Arm();
        RememberMidiInput(QString());
        Changed();
        return {};
    }
    if (FBackend == TMidiBackend::None)
        return QString::fromStdString(MidiUnavailableText());
    const std::vector<std::string> Sources = ListMidiSources(FBackend);
    const std::string Port = MatchPortName(Sources, Name.toStdString());
    if (Port.empty())
        return QStringLiteral("No single MIDI input port matches \"%1\"; the ports are: %2")
            .arg(Name, ListText(Sources));
    FChosen.reset();
    TMediaPlayer& Player = FWindow.MediaPlayer1;
    try {
        FChosen = TMidiInput::Connect(
            FBackend, kInputClient, Port,
            [&Player](uint8_t S, uint8_t D1, uint8_t D2) { Player.PlayLive(S, D1, D2); });
    } catch (const EMidiDeviceError& E) {
        Changed();
        return QString::fromStdString(E.what());
    }
    // Stores the full port name, not the text asked for: "key" matching only "USB Keyboard" is
    // kept as "USB Keyboard", which the exact comparison at start-up needs.
    RememberMidiInput(QString::fromStdString(Port));
    Changed();
    return {};
}

// The queues belong to the inputs and are passed as plain pointers, so this must follow whenever
// FOwn or FChosen is set or reset.
void TLiveMidi::Changed() {
    std::vector<TLiveNoteQueue*> Sources;
    if (FOwn) Sources.push_back(&FOwn->Queue());
    if (FChosen) Sources.push_back(&FChosen->Queue());
    FWindow.LiveStage.SetSources(std::move(Sources));
    if (FChosen)
        FPortWatch->start();
    else
        FPortWatch->stop();
    FWindow.UpdateTimer();
}

void TLiveMidi::CheckChosenPort() {
    if (!FChosen) return;
    const std::vector<std::string> Sources = ListMidiSources(FBackend);
    if (std::find(Sources.begin(), Sources.end(), FChosen->Source()) != Sources.end()) return;
    // Copied before the reset, which takes the input and its name away.
    const QString Gone = QString::fromStdString(FChosen->Source());
    // Off, but the choice stays remembered: the keyboard is wanted when it is back.
    FChosen.reset();
    Changed();
    ShowBannerMessage(QStringLiteral("MIDI input \"%1\" is gone; live input is off").arg(Gone));
}

// The timer has this object as its context, so the banner is not touched if the object is gone
// before the time is up.
void TLiveMidi::ShowBannerMessage(const QString& Message) {
    QLabel* Label = FWindow.Label1;
    const QString Before = Label->text();
    const bool WasVisible = FWindow.Panel2->isVisible();
    Label->setText(Message);
    FWindow.Panel2->setVisible(true);
    // Then the banner goes back to what it showed, unless a command has changed it since.
    QTimer::singleShot(kBannerMessageMs, this, [this, Message, Before, WasVisible] {
        if (FWindow.Label1->text() != Message) return;
        FWindow.Label1->setText(Before);
        FWindow.Panel2->setVisible(WasVisible);
    });
}

void TLiveMidi::FillInputMenu() {
    MidiInput1->clear();
    delete FInputGroup;
    FInputGroup = new QActionGroup(MidiInput1);
    if (FBackend == TMidiBackend::None) {
        // A JACK server started since may have made MIDI available.
        FBackend = FindMidiBackend();
        OpenOwnPort();
    }
    if (FBackend == TMidiBackend::None) {
        MidiInput1->addAction(QString::fromStdString(MidiUnavailableText()))->setEnabled(false);
        return;
    }
    // Empty when Off, which equals the empty port of the "Off" item, so that item gets the mark.
    const QString Chosen = InputPort();
    // Chosen is needed only while the menu is filled, but Port is copied into the action's
    // handler, which runs later.
    auto Add = [this, &Chosen](const QString& Caption, const QString& Port) {
        AddPortMenuItem(MidiInput1, FInputGroup, Caption, Port == Chosen, &FWindow,
                        [this, Port] { return SelectInput(Port); });
    };
    Add(QStringLiteral("Off"), QString());
    for (const std::string& Name : ListMidiSources(FBackend))
        Add(QString::fromStdString(Name), QString::fromStdString(Name));
}
