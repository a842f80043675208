// Live MIDI input in the real window: a test port on the JACK server plays into Ruvo's own
// port and into a chosen port; the synthesizer and the visualisation receive the notes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QOpenGLWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/LeakCheck.h"
#include "app/LiveMidi.h"
#include "tests/support/WindowUnderTest.h"
#include "app/MidiOutputMenu.h"
#include "app/Settings.h"
#include "app/SmoothView.h"
#include "devices/MidiBackend.h"
#include "devices/MidiInput.h"
#include "devices/RtMidiClient.h"
#include "devices/RuvoPorts.h"
#include "live/LiveNoteQueue.h"
#include "scene/Cube.h"
#include "tests/devices/MidiTestPorts.h"
#include "tests/support/ModalDrivers.h"
#include "visuals/FlyingCube.h"

namespace {

using namespace std::chrono_literals;

// Unique per test program, since ctest may run two JACK tests at once.
std::string TestClient(const char* What) {
    return std::string("ruvo-test-") + What + "-" + std::to_string(getpid());
}

QAction* ItemNamed(QMenu* Menu, const QString& Name) {
    for (QAction* A : Menu->actions())
        if (A->text() == Name) return A;
    return nullptr;
}

long ResidentKb() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmRSS:", 0) == 0) return std::atol(Line.c_str() + 6);
    return 0;
}

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Backend = FindMidiBackend();
        if (Backend == TMidiBackend::None)
            GTEST_SKIP() << "no JACK server and no ALSA sequencer (tools/test.sh starts JACK)";
        QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).clear();
        const std::vector<std::string> Before = AllPorts(Backend, true);
        Window = std::make_unique<TWindowUnderTest>();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        // Ruvo's own port is the one that came with the window (other test programs may be
        // adding ports of their own meanwhile).
        for (const std::string& Name : AllPorts(Backend, true))
            if (IsRuvoPort(Name) && std::find(Before.begin(), Before.end(), Name) == Before.end())
                RuvoPort = Name;
        ASSERT_NE(RuvoPort.find("Ruvo"), std::string::npos) << RuvoPort;
    }

    bool WaitFor(const std::function<bool()>& Done, int Ms = 5000) {
        return QTest::qWaitFor(Done, Ms);
    }
    // A new connection carries messages only once the server's graph has it, and a loaded
    // machine takes its time: plays the note again until one more note has been shown.
    bool PlayUntilShown(TTestPort& Keys, uint8_t Status, uint8_t Pitch, uint8_t Velocity) {
        const uint64_t Before = Window->LiveStage.NotesShown();
        return WaitFor([&] {
            Keys.Send(Status, Pitch, Velocity);
            QTest::qWait(150);
            return Window->LiveStage.NotesShown() > Before;
        });
    }

    TMidiBackend Backend = TMidiBackend::None;
    std::unique_ptr<TWindowUnderTest> Window;
    std::string RuvoPort;
};

TEST_F(LiveWindow, NotesAtRuvosOwnPortSoundAndReachTheVisualisationBeforeAnySong) {
    EXPECT_FALSE(Window->Timer1.Enabled());
    EXPECT_FALSE(Window->Song.FileLoaded);
    TTestPort Keys(Backend, TestClient("own"));
    Keys.ConnectTo(RuvoPort);

    // Channel 3 (status 0x92), middle C: lane 3 of 17; the flying cube places it by lane
    // and pitch.
    ASSERT_TRUE(PlayUntilShown(Keys, 0x92, 60, 100));
    EXPECT_TRUE(Window->Timer1.Enabled());
    EXPECT_EQ(Window->Song.LaneCount, 17);
    TFlyingCube& Cubes = Window->Visuals.FlyingCube();
    ASSERT_EQ(uint64_t(Cubes.Count()), Window->LiveStage.NotesShown());
    TCube* Cube = Cubes.Cube(Cubes.Count() - 1);
    EXPECT_FLOAT_EQ(Cube->Position.X(), TFlyingCube::CubeX(3, 17));
    EXPECT_FLOAT_EQ(Cube->Position.Z(), TFlyingCube::CubeZ(60));
    // Frames go on with no song: the cube rises.
    const float Y = Cube->Position.Y();
    ASSERT_TRUE(WaitFor([&] {
        return Cubes.Count() > 0 && Cubes.Cube(Cubes.Count() - 1) == Cube &&
               Cube->Position.Y() > Y + 1;
    }));

    // Heard: the synthesizer plays a voice for it (once its SoundFont is in).
    Keys.Send(0x82, 60, 0);
    EXPECT_TRUE(WaitFor(
        [&] {
            Keys.Send(0x92, 64, 100);
            QTest::qWait(100);
            return Window->MediaPlayer1.SoundingVoices() > 0;
        },
        20000));
    QTest::qWait(300);  // the last note-on reaches the pictures at the next tick
    const uint64_t Shown = Window->LiveStage.NotesShown();
    Keys.Send(0x92, 64, 0);  // a note-on of velocity 0 ends the note and shows nothing
    QTest::qWait(300);
    EXPECT_EQ(Window->LiveStage.NotesShown(), Shown);
}

TEST_F(LiveWindow, ChosenPortIsRememberedAndAnUnpluggedOneTurnsInputOff) {
    const std::string Client = TestClient("keys");
    auto Keys = std::make_unique<TTestPort>(Backend, Client);
    Keys->Offer("keys");
    const QString Name = QString::fromStdString(Client + ":keys");

    // The menu lists the machine's ports when it opens, with Off checked.
    QMenu* Menu = Window->LiveMidi->MidiInput1;
    emit Menu->aboutToShow();
    ASSERT_FALSE(Menu->actions().isEmpty());
    EXPECT_EQ(Menu->actions().first()->text(), QStringLiteral("Off"));
    EXPECT_TRUE(Menu->actions().first()->isChecked());
    QAction* Item = ItemNamed(Menu, Name);
    ASSERT_NE(Item, nullptr);
    Item->trigger();
    EXPECT_EQ(Window->LiveMidi->InputPort(), Name);
    EXPECT_EQ(QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).value("MidiInput"), Name);
    EXPECT_TRUE(Window->Timer1.Enabled());

    ASSERT_TRUE(PlayUntilShown(*Keys, 0x90, 70, 80));

    // Unplugged: input goes off with a word in the banner; the choice stays remembered.
    Keys.reset();
    ASSERT_TRUE(WaitFor([&] { return Window->LiveMidi->InputPort().isEmpty(); }));
    EXPECT_TRUE(Window->Label1->text().contains(QStringLiteral("is gone")));
    EXPECT_TRUE(Window->Panel2->isVisible());
    EXPECT_EQ(QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).value("MidiInput"), Name);

    // Back again: choosing it works as before.
    Keys = std::make_unique<TTestPort>(Backend, Client);
    Keys->Offer("keys");
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> Sources = ListMidiSources(Backend);
        return std::find(Sources.begin(), Sources.end(), Name.toStdString()) != Sources.end();
    }));
    EXPECT_EQ(Window->SelectMidiInput(QString::fromStdString(Client)), QString());
    ASSERT_TRUE(PlayUntilShown(*Keys, 0x90, 71, 80));

    EXPECT_TRUE(Window->SelectMidiInput(QStringLiteral("no such port at all"))
                    .startsWith(QStringLiteral("No single MIDI input port matches")));
    EXPECT_EQ(Window->SelectMidiInput({}), QString());
    EXPECT_EQ(QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).value("MidiInput"),
              QString());
    EXPECT_FALSE(Window->Timer1.Enabled());
}

TEST_F(LiveWindow, APortRememberedFromTheLastRunShowsItsNotesAtStart) {
    const std::string Client = TestClient("remembered");
    TTestPort Keys(Backend, Client);
    Keys.Offer("keys");
    const QString Name = QString::fromStdString(Client + ":keys");
    RememberMidiInput(Name);

    // The next run finds the port and connects it before the window shows.
    Window = std::make_unique<TWindowUnderTest>();
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    EXPECT_EQ(Window->LiveMidi->InputPort(), Name);
    EXPECT_TRUE(Window->Timer1.Enabled());
    ASSERT_TRUE(PlayUntilShown(Keys, 0x90, 60, 100));
    EXPECT_GT(Window->Visuals.FlyingCube().Count(), 0);
}

// Stop leaves the song's last picture, live input on or off; a live note played afterwards
// brings the live scene.
TEST_F(LiveWindow, StopLeavesTheLastPictureWhileLiveInputIsOn) {
    const std::string Client = TestClient("stop");
    TTestPort Keys(Backend, Client);
    Keys.Offer("keys");
    ASSERT_EQ(Window->SelectMidiInput(QString::fromStdString(Client + ":keys")), QString());
    Window->OpenSong(QStringLiteral(RUVO_BIN_DIR "/demo.mid"));
    ASSERT_TRUE(Window->Song.FileLoaded);
    const uint8_t SongLanes = Window->Song.LaneCount;
    Window->Play1->trigger();
    TFlyingCube& Cubes = Window->Visuals.FlyingCube();
    ASSERT_TRUE(WaitFor([&] { return Cubes.Count() >= 3; }, 20000));
    Window->Stop1->trigger();
    const int32_t Count = Cubes.Count();
    const float Y = Cubes.Cube(Count - 1)->Position.Y();
    // On screen too, with Smooth Motion on: no picture between the live ticks moves on.
    auto* Viewer = qobject_cast<QOpenGLWidget*>(Window->GLSceneViewer1);
    ASSERT_TRUE(Window->SmoothView->Item()->isChecked());
    QTest::qWait(150);  // past the first live tick
    const QImage Still = Viewer ? Viewer->grabFramebuffer() : QImage();
    int Moved = 0;
    for (int K = 0; K < 15; ++K) {  // six ticks of live input in all
        QTest::qWait(30);
        if (Viewer && Viewer->grabFramebuffer() != Still) ++Moved;
    }
    EXPECT_EQ(Moved, 0) << "pictures between live ticks moved the stopped song's scene";
    ASSERT_EQ(Cubes.Count(), Count);
    EXPECT_EQ(Cubes.Cube(Count - 1)->Position.Y(), Y);
    EXPECT_EQ(Window->Song.LaneCount, SongLanes);

    ASSERT_TRUE(PlayUntilShown(Keys, 0x90, 60, 100));
    EXPECT_EQ(Window->Song.LaneCount, TLiveStage::kLiveLaneCount);
}

// Ruvo's ports (its own input, and those that connect to a chosen input and output) are
// on the machine's lists, but never in its menus: Ruvo cannot be connected to itself.
TEST_F(LiveWindow, PortMenusLeaveOutRuvosOwnPorts) {
    const std::string Client = TestClient("menus");
    TTestPort Keys(Backend, Client);
    Keys.Offer("keys");
    TRecordingSynth Synth(Backend, Client + "-synth");
    const QString KeysPort = QString::fromStdString(Client + ":keys");
    const QString SynthPort = QString::fromStdString(Client + "-synth:synth");
    ASSERT_EQ(Window->SelectMidiInput(KeysPort), QString());
    ASSERT_EQ(Window->SelectMidiOutput(SynthPort), QString());

    auto Items = [](QMenu* Menu) {
        emit Menu->aboutToShow();
        QStringList Texts;
        for (QAction* A : Menu->actions()) Texts << A->text();
        return Texts;
    };
    auto RuvosOwn = [](bool Destinations, TMidiBackend Backend) {
        QStringList Own;
        for (const std::string& Name : AllPorts(Backend, Destinations))
            if (Name.rfind("Ruvo", 0) == 0) Own << QString::fromStdString(Name);
        return Own;
    };
    const QStringList OwnSources = RuvosOwn(false, Backend);
    const QStringList OwnDestinations = RuvosOwn(true, Backend);
    // The output's connection is a source, Ruvo's input and the input's connection are
    // destinations.
    EXPECT_EQ(OwnSources.size(), 1) << OwnSources.join(", ").toStdString();
    EXPECT_EQ(OwnDestinations.size(), 2) << OwnDestinations.join(", ").toStdString();

    const QStringList Inputs = Items(Window->LiveMidi->MidiInput1);
    EXPECT_TRUE(Inputs.contains(KeysPort));
    for (const QString& Own : OwnSources) EXPECT_FALSE(Inputs.contains(Own)) << Own.toStdString();
    const QStringList Outputs = Items(Window->MidiOutput->MidiOutput1);
    EXPECT_TRUE(Outputs.contains(SynthPort));
    for (const QString& Own : OwnDestinations)
        EXPECT_FALSE(Outputs.contains(Own)) << Own.toStdString();
    // Nor can a name on the command line reach them.
    EXPECT_NE(Window->SelectMidiInput(QStringLiteral("Ruvo output")), QString());
    EXPECT_NE(Window->SelectMidiOutput(QString::fromStdString(RuvoPort)), QString());
    EXPECT_EQ(Window->SelectMidiOutput({}), QString());
}

// Nanoseconds the calling thread has spent ready to run but waiting for a processor (the
// kernel's scheduler statistics); 0 where the kernel does not keep them.
int64_t RunQueueWaitNs() {
    std::ifstream Stat("/proc/thread-self/schedstat");
    int64_t OnCpu = 0, Waited = 0;
    return Stat >> OnCpu >> Waited ? Waited : 0;
}

// In every mode: each builds its own objects for a note (mode 1 a cube per note).
class LiveFlood : public LiveWindow, public ::testing::WithParamInterface<int> {};

TEST_P(LiveFlood, NeitherBlocksTheGuiNorGrowsMemory) {
    QAction* const Modes[] = {Window->Sphere1, Window->N6arc1, Window->RotateSphere1,
                              Window->Flare1};
    Modes[GetParam() - 1]->trigger();
    TTestPort Keys(Backend, TestClient("flood"));
    Keys.ConnectTo(RuvoPort);
    ASSERT_TRUE(PlayUntilShown(Keys, 0x90, 1, 1));
    TLiveNoteQueue& Queue = Window->LiveMidi->OwnPort()->Queue();
    // The notes that opened the connection may still be on their way.
    for (uint64_t Seen = ~0ull; Seen != Queue.Pushed(); QTest::qWait(300)) Seen = Queue.Pushed();
    const long KbBefore = ResidentKb();
    const uint64_t PushedBefore = Queue.Pushed();
    const uint64_t ShownBefore = Window->LiveStage.NotesShown();

    // 100,000 notes in one second, in bursts of 100 a millisecond.
    std::atomic<bool> Sent{false};
    std::thread Player([&] {
        const auto Start = std::chrono::steady_clock::now();
        for (int Ms = 0; Ms < 1000; ++Ms) {
            for (int K = 0; K < 100; ++K) {
                Keys.Send(uint8_t(0x90 | (K % 16)), uint8_t(24 + K % 80), 90);
                Keys.Send(uint8_t(0x80 | (K % 16)), uint8_t(24 + K % 80), 0);
            }
            std::this_thread::sleep_until(Start + (Ms + 1) * 1ms);
        }
        Sent = true;
    });
    // The GUI thread keeps serving its events all the while. Its own gap leaves out the time
    // it stood ready while other programs had the processors: what the program holds it for.
    auto Last = std::chrono::steady_clock::now();
    int64_t LastWaitNs = RunQueueWaitNs();
    std::chrono::steady_clock::duration LongestGap{};
    std::chrono::nanoseconds LongestOwnGap{};
    long KbPeak = KbBefore;
    QTimer Heartbeat;
    QObject::connect(&Heartbeat, &QTimer::timeout, [&] {
        const auto Now = std::chrono::steady_clock::now();
        const int64_t WaitNs = RunQueueWaitNs();
        LongestGap = std::max(LongestGap, Now - Last);
        LongestOwnGap = std::max(LongestOwnGap, std::chrono::nanoseconds(Now - Last) -
                                                    std::chrono::nanoseconds(WaitNs - LastWaitNs));
        Last = Now;
        LastWaitNs = WaitNs;
        KbPeak = std::max(KbPeak, ResidentKb());
    });
    Heartbeat.start(10);
    EXPECT_TRUE(WaitFor([&] { return Sent.load(); }, 30000));
    Player.join();
    // Drained within a few ticks.
    EXPECT_TRUE(WaitFor([&] {
        return Window->LiveStage.NotesShown() - ShownBefore + Queue.Dropped() ==
               Queue.Pushed() - PushedBefore;
    }));
    Heartbeat.stop();

    const uint64_t Arrived = Queue.Pushed() - PushedBefore;
    const uint64_t Shown = Window->LiveStage.NotesShown() - ShownBefore;
    const long long GapMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(LongestGap).count();
    const long long OwnGapMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(LongestOwnGap).count();
    // Arrived counts the note-ons the MIDI thread saw. When it is late for JACK's cycle (the
    // server logs xruns), some messages come with another one's status: a note-off as a
    // note-on or the other way round, so that up to a few per cent more or fewer arrive.
    std::printf("flood, mode %d: %llu note-ons arrived of the 100000 sent, %llu shown, %llu "
                "dropped; longest GUI gap %lld ms, %lld ms of it the program's; memory "
                "+%ld kB\n",
                GetParam(), (unsigned long long)Arrived, (unsigned long long)Shown,
                (unsigned long long)Queue.Dropped(), GapMs, OwnGapMs, KbPeak - KbBefore);
    RecordProperty("NotesArrived", std::to_string(Arrived));
    RecordProperty("NotesShown", std::to_string(Shown));
    RecordProperty("LongestGuiGapMs", std::to_string(GapMs));
    RecordProperty("LongestOwnGuiGapMs", std::to_string(OwnGapMs));
    // How much of the flood the MIDI system carries depends on the machine's load.
    EXPECT_GT(Arrived, 2 * Queue.Capacity()) << "the flood did not reach Ruvo's port";
    // Each tick shows a bounded number of notes, so a frame draws a few hundred new objects
    // at most. The longest gap was 140 ms here, with or without the sanitizers, and 250 ms
    // with another test beside it on the 2 cores; mode 1's thousands of cubes held the GUI
    // thread for up to half a second, and 930 ms under the sanitizers. A busy machine adds
    // its own waits (over 400 ms under the sanitizers), which the program's gap leaves out.
    EXPECT_LT(LongestOwnGap, 400ms);
    // Objects for the shown notes and the synthesizer's voices; nothing grows with the flood.
    // The address sanitizer keeps what is freed for a while, so there memory grows with every
    // frame's allocations (up to 50 MB in mode 2) and says nothing of the flood.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(KbPeak - KbBefore, 16 * 1024);
#endif
}

INSTANTIATE_TEST_SUITE_P(Modes, LiveFlood, ::testing::Values(1, 2, 3, 4));

TEST_F(LiveWindow, SongsPlayThroughTheChosenOutputPort) {
    const std::string Client = TestClient("synth");
    TRecordingSynth Synth(Backend, Client);
    int NoteOns = 0, AllNotesOff = 0;
    auto Count = [&] {
        for (const TArrival& A : Synth.Take()) {
            const auto& M = A.Bytes;
            if (M.size() == 3 && (M[0] & 0xF0) == 0x90 && M[2] > 0) ++NoteOns;
            if (M.size() == 3 && (M[0] & 0xF0) == 0xB0 && M[1] == 123) ++AllNotesOff;
        }
    };
    const QString Name = QString::fromStdString(Client + ":synth");
    QMenu* Menu = Window->MidiOutput->MidiOutput1;
    emit Menu->aboutToShow();
    ASSERT_EQ(Menu->actions().first()->text(), QStringLiteral("Built-in synthesizer"));
    EXPECT_TRUE(Menu->actions().first()->isChecked());
    QAction* Item = ItemNamed(Menu, Name);
    ASSERT_NE(Item, nullptr);
    Item->trigger();
    EXPECT_EQ(Window->MidiOutput->OutputPort(), Name);
    EXPECT_EQ(QSettings(QStringLiteral("Ruvo"), QStringLiteral("Ruvo")).value("MidiOutput"), Name);

    TDialogDriver Dialog;
    Dialog.Arm(QStringLiteral(RUVO_BIN_DIR "/demo.mid"));
    Window->Open1->trigger();
    ASSERT_TRUE(Window->Song.FileLoaded);
    Window->Play1->trigger();
    ASSERT_TRUE(WaitFor([&] {
        Count();
        return NoteOns >= 5;
    }));
    EXPECT_EQ(Window->MediaPlayer1.Position(), 0);  // the built-in synthesizer stays quiet
    // JACK hands a period's messages over at its start, before the song reaches them.
    EXPECT_TRUE(WaitFor([&] { return Window->Router.Sequencer().Position() > 0; }));
    Window->Stop1->trigger();
    EXPECT_TRUE(WaitFor([&] {
        Count();
        return AllNotesOff == 16;
    }));

    // Back to the built-in synthesizer: the song carries over to where it stood.
    const int32_t At = Window->Router.Sequencer().Position();
    EXPECT_EQ(Window->SelectMidiOutput({}), QString());
    EXPECT_TRUE(Window->Router.BuiltInPlays());
    EXPECT_EQ(Window->MediaPlayer1.Position(), At);
}

TEST(LiveMidiUnavailable, SaysSoInTheMenuAndNothingElse) {
    if (access("/dev/snd/seq", R_OK | W_OK) == 0) GTEST_SKIP() << "this machine has ALSA MIDI";
    const char* Server = std::getenv("JACK_DEFAULT_SERVER");
    const std::string Saved = Server ? Server : "";
    setenv("JACK_DEFAULT_SERVER", "ruvo-no-such-server", 1);
    {
        TWindowUnderTest Window;
        EXPECT_EQ(Window.LiveMidi->Backend(), TMidiBackend::None);
        emit Window.LiveMidi->MidiInput1->aboutToShow();
        const QList<QAction*> Items = Window.LiveMidi->MidiInput1->actions();
        ASSERT_EQ(Items.size(), 1);
        EXPECT_EQ(Items[0]->text().toStdString(), MidiUnavailableText());
        EXPECT_FALSE(Items[0]->isEnabled());
        EXPECT_FALSE(Window.SelectMidiInput(QStringLiteral("x")).isEmpty());
        EXPECT_FALSE(Window.Timer1.Enabled());
    }
    if (Server)
        setenv("JACK_DEFAULT_SERVER", Saved.c_str(), 1);
    else
        unsetenv("JACK_DEFAULT_SERVER");
}

}  // namespace

int main(int argc, char** argv) {
    // Never the user's settings.
    QTemporaryDir Config;
    setenv("XDG_CONFIG_HOME", Config.path().toLocal8Bit().constData(), 1);
    QApplication Application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    CheckLeaksNow();
    return Result;
}
